#include "platform/data/ntx.h"

namespace platform::ntx {

std::vector<std::string> keyFields(const std::string& keyExpr) { return {}; }

bool writeIndex(const std::string& path, const std::string& keyExpr, uint16_t keyLen, bool unique,
                std::vector<Entry> entries, std::string* error) {
  if (error) *error = "not built yet";
  return false;
}

std::optional<Reader> Reader::open(const std::string& path, std::string* error) {
  if (error) *error = "not built yet";
  return std::nullopt;
}

bool Reader::readAll(std::vector<Entry>& inKeyOrder, std::string* error) const { return false; }
std::optional<uint32_t> Reader::seek(std::string_view key, bool softSeek) const { return std::nullopt; }
bool Reader::walk(std::vector<Entry>& out, std::string* error) const { return false; }
std::string Reader::damaged(const char* what) const { return what; }

}  // namespace platform::ntx
