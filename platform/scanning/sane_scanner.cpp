#include "platform/scanning/sane_scanner.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform::scanning {

namespace {

// SANE is called by one thread at a time. The mutexes are never destroyed: a source lookup
// that still waits on a scanner when the program ends may finish during the exit.
std::mutex& saneMutex() {
  static auto* m = new std::mutex;
  return *m;
}

std::mutex& choiceMutex() {
  static auto* m = new std::mutex;
  return *m;
}

// 0 before the first initialisation, then 1 when SANE can be used, -1 when it cannot. Read
// without the SANE mutex, so that asking whether scanning can be used never waits for a lookup.
std::atomic<int> initState{0};
std::string chosen;

bool ensureInit() {
  if (initState.load() == 0) {
    SANE_Int version = 0;
    // SANE stays initialised for the life of the process: each scan opens and closes its
    // device, and the backends stay loaded so nothing they keep dangles at exit (nor under a
    // lookup still running then).
    initState.store(sane_init(&version, nullptr) == SANE_STATUS_GOOD ? 1 : -1);
  }
  return initState.load() > 0;
}

std::string text(SANE_String_Const s) { return s ? s : ""; }

// Sets the scan mode to colour when the source offers it.
void preferColour(SANE_Handle handle) {
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
    if (d == nullptr) return;
    if (d->name == nullptr || std::strcmp(d->name, SANE_NAME_SCAN_MODE) != 0) continue;
    if (d->type != SANE_TYPE_STRING || d->constraint_type != SANE_CONSTRAINT_STRING_LIST ||
        !SANE_OPTION_IS_SETTABLE(d->cap) || !SANE_OPTION_IS_ACTIVE(d->cap)) {
      return;
    }
    for (const SANE_String_Const* mode = d->constraint.string_list; *mode; ++mode) {
      if (std::strcmp(*mode, SANE_VALUE_SCAN_MODE_COLOR) == 0) {
        std::vector<char> value(std::max<std::size_t>(d->size, std::strlen(*mode) + 1), 0);
        std::strcpy(value.data(), *mode);
        SANE_Int info = 0;
        sane_control_option(handle, i, SANE_ACTION_SET_VALUE, value.data(), &info);
        return;
      }
    }
    return;
  }
}

// Sample `index` of a line of the given depth, scaled to 0..255.
std::uint8_t sample(const std::uint8_t* line, int index, int depth) {
  switch (depth) {
    case 1: return ((line[index >> 3] >> (7 - (index & 7))) & 1) ? 255 : 0;
    case 8: return line[index];
    case 16: {
      std::uint16_t v;
      std::memcpy(&v, line + 2 * index, 2);  // native byte order
      return static_cast<std::uint8_t>(v >> 8);
    }
    default: return 0;
  }
}

struct Frame {
  SANE_Parameters params{};
  std::vector<std::uint8_t> data;
};

std::string statusText(SANE_Status s) { return sane_strstatus(s); }

}  // namespace

std::string Source::label() const {
  std::string out = vendor;
  if (!model.empty()) out += (out.empty() ? "" : " ") + model;
  if (out.empty()) out = name;
  return out + " (" + name + ")";
}

bool saneAvailable() {
  if (const int state = initState.load(); state != 0) return state > 0;
  std::lock_guard lock(saneMutex());
  return ensureInit();
}

std::vector<Source> listSources() {
  std::lock_guard lock(saneMutex());
  std::vector<Source> out;
  if (!ensureInit()) return out;
  const SANE_Device** devices = nullptr;
  if (sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD || devices == nullptr) return out;
  for (const SANE_Device** d = devices; *d; ++d) {
    out.push_back({text((*d)->name), text((*d)->vendor), text((*d)->model), text((*d)->type)});
  }
  return out;
}

std::shared_ptr<SourceLookup> SourceLookup::start() {
  static auto* running = new std::weak_ptr<SourceLookup>;
  static auto* runningMutex = new std::mutex;
  std::lock_guard lock(*runningMutex);
  if (auto current = running->lock()) {
    std::lock_guard state(current->mutex_);
    if (!current->finished_) return current;
  }
  auto lookup = std::make_shared<SourceLookup>();
  *running = lookup;
  // Detached: nobody waits for it to end, not even the program's exit. It owns its state.
  try {
    std::thread([lookup] { lookup->finish(listSources()); }).detach();
  } catch (const std::system_error&) {
    lookup->finish({});  // no thread to be had: as if no source was found
  }
  return lookup;
}

bool SourceLookup::wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return done_.wait_for(lock, timeout, [this] { return finished_; });
}

std::vector<Source> SourceLookup::sources() {
  std::lock_guard lock(mutex_);
  return sources_;
}

void SourceLookup::finish(std::vector<Source> found) {
  std::lock_guard lock(mutex_);
  sources_ = std::move(found);
  finished_ = true;
  done_.notify_all();
}

std::string chosenSource() {
  std::lock_guard lock(choiceMutex());
  return chosen;
}

void chooseSource(const std::string& name) {
  std::lock_guard lock(choiceMutex());
  chosen = name;
}

Acquisition acquire(const std::string& source) {
  Acquisition result;
  std::string name = source.empty() ? chosenSource() : source;
  if (name.empty()) {
    const auto sources = listSources();
    if (sources.empty()) {
      result.error = "no scanner found";
      return result;
    }
    name = sources.front().name;
  }

  std::lock_guard lock(saneMutex());
  if (!ensureInit()) {
    result.error = "scanning is not available";
    return result;
  }
  SANE_Handle handle = nullptr;
  SANE_Status status = sane_open(name.c_str(), &handle);
  if (status != SANE_STATUS_GOOD) {
    result.error = name + ": " + statusText(status);
    return result;
  }
  preferColour(handle);

  // One pass gives a grey or RGB frame; three-pass sources give red, green and blue frames.
  std::vector<Frame> frames;
  bool last = false;
  std::vector<std::uint8_t> buffer(64 * 1024);
  while (!last) {
    status = sane_start(handle);
    if (status != SANE_STATUS_GOOD) break;
    Frame frame;
    status = sane_get_parameters(handle, &frame.params);
    if (status != SANE_STATUS_GOOD) break;
    const SANE_Parameters& p = frame.params;
    if (p.pixels_per_line <= 0 || p.pixels_per_line > dib::kMaxSide || p.bytes_per_line <= 0 ||
        (p.depth != 1 && p.depth != 8 && p.depth != 16)) {
      status = SANE_STATUS_UNSUPPORTED;
      break;
    }
    const std::uint64_t limit =
        static_cast<std::uint64_t>(p.bytes_per_line) * static_cast<std::uint64_t>(dib::kMaxSide);
    for (;;) {
      SANE_Int got = 0;
      status = sane_read(handle, buffer.data(), static_cast<SANE_Int>(buffer.size()), &got);
      if (status == SANE_STATUS_EOF) break;
      if (status != SANE_STATUS_GOOD) break;
      frame.data.insert(frame.data.end(), buffer.begin(), buffer.begin() + got);
      if (frame.data.size() > limit) {
        status = SANE_STATUS_NO_MEM;
        break;
      }
    }
    if (status != SANE_STATUS_EOF) break;
    status = SANE_STATUS_GOOD;
    last = p.last_frame;
    frames.push_back(std::move(frame));
  }
  sane_cancel(handle);
  sane_close(handle);
  if (status != SANE_STATUS_GOOD || frames.empty()) {
    result.error = name + ": " + statusText(status == SANE_STATUS_GOOD ? SANE_STATUS_INVAL : status);
    return result;
  }

  const SANE_Parameters& first = frames.front().params;
  const int width = first.pixels_per_line;
  const int bpl = first.bytes_per_line;
  int lines = static_cast<int>(frames.front().data.size() / bpl);
  for (const Frame& f : frames) {
    if (f.params.pixels_per_line != width || f.params.bytes_per_line != bpl) {
      result.error = name + ": frames of different sizes";
      return result;
    }
    lines = std::min(lines, static_cast<int>(f.data.size() / bpl));
  }
  if (lines <= 0) {
    result.error = name + ": the scan is empty";
    return result;
  }
  const bool grey = frames.size() == 1 && first.format == SANE_FRAME_GRAY;
  dib::PackedDib picture = dib::PackedDib::create(width, lines, grey ? 8 : 24);
  if (picture.empty()) {
    result.error = name + ": the scan is too large";
    return result;
  }
  if (grey) {
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<std::uint8_t>(i);
      picture.colours()[i] = RGBQUAD{v, v, v, 0};
    }
    for (int y = 0; y < lines; ++y) {
      const std::uint8_t* line = frames.front().data.data() + static_cast<std::size_t>(y) * bpl;
      std::uint8_t* row = picture.row(y);
      for (int x = 0; x < width; ++x) {
        const std::uint8_t v = sample(line, x, first.depth);
        row[x] = first.depth == 1 ? static_cast<std::uint8_t>(255 - v) : v;  // 1-bit grey: 1 is black
      }
    }
  } else {
    for (int y = 0; y < lines; ++y) {
      std::uint8_t* row = picture.row(y);
      for (const Frame& f : frames) {
        const std::uint8_t* line = f.data.data() + static_cast<std::size_t>(y) * bpl;
        const int depth = f.params.depth;
        for (int x = 0; x < width; ++x) {
          switch (f.params.format) {
            case SANE_FRAME_RGB:
              row[3 * x + 2] = sample(line, 3 * x, depth);
              row[3 * x + 1] = sample(line, 3 * x + 1, depth);
              row[3 * x] = sample(line, 3 * x + 2, depth);
              break;
            case SANE_FRAME_RED: row[3 * x + 2] = sample(line, x, depth); break;
            case SANE_FRAME_GREEN: row[3 * x + 1] = sample(line, x, depth); break;
            case SANE_FRAME_BLUE: row[3 * x] = sample(line, x, depth); break;
            default: {  // a grey frame among colour frames: all channels
              const std::uint8_t v = sample(line, x, depth);
              row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
            }
          }
        }
      }
    }
  }
  result.picture = std::move(picture);
  return result;
}

}  // namespace platform::scanning
