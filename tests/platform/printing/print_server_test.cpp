// The run's own connection to its print server, against a stand-in server on a socket of the
// test's own that answers as a busy print server may: the head of its answer at once, the body a
// moment later.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cups/cups.h>

#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/printing/print_server.h"
#include "tests/platform/gui/gui_fixture.h"

using namespace platform::printing;

namespace {

// Answers every IPP request with one completed job, number 7: the head of the answer as soon as
// the request is in, its body `pause` milliseconds later.
class SlowBodiedServer {
 public:
  explicit SlowBodiedServer(int pause) : pause_(pause) {
    path_ = dir_.path().toStdString() + "/ipp.sock";
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path_.copy(address.sun_path, sizeof address.sun_path - 1);
    ready_ = listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
             ::listen(listener_, 4) == 0;
    accepting_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
    QObject::connect(accepting_.get(), &QSocketNotifier::activated, [this] { accept(); });
  }
  ~SlowBodiedServer() {
    reading_.reset();
    accepting_.reset();
    if (client_ >= 0) ::close(client_);
    if (listener_ >= 0) ::close(listener_);
  }
  bool ready() const { return ready_; }
  const std::string& path() const { return path_; }
  int requests() const { return requests_; }

 private:
  void accept() {
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) return;
    reading_.reset();
    if (client_ >= 0) ::close(client_);
    client_ = client;
    received_.clear();
    reading_ = std::make_unique<QSocketNotifier>(client_, QSocketNotifier::Read);
    QObject::connect(reading_.get(), &QSocketNotifier::activated, [this] { read(); });
  }
  void read() {
    char buffer[4096];
    const ssize_t got = ::read(client_, buffer, sizeof buffer);
    if (got <= 0) {
      reading_->setEnabled(false);
      return;
    }
    received_.append(buffer, got);
    const qsizetype headEnd = received_.indexOf("\r\n\r\n");
    if (headEnd < 0) return;
    const QByteArray head = received_.left(headEnd).toLower();
    const qsizetype at = head.indexOf("content-length:");
    const long length = at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLong();
    if (received_.size() < headEnd + 4 + length) return;
    received_.clear();
    ++requests_;
    const QByteArray body = answer();
    send("HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\n\r\n");
    QTimer::singleShot(pause_, [this, body] { send(body); });
  }
  void send(const QByteArray& bytes) {
    if (client_ >= 0) (void)::write(client_, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  static QByteArray answer() {
    ipp_t* response = ippNew();
    ippSetVersion(response, 2, 0);
    ippSetStatusCode(response, IPP_STATUS_OK);
    ippSetRequestId(response, 1);
    ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
    ippAddString(response, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr, "en");
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 7);
    ippAddInteger(response, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_COMPLETED);
    QByteArray bytes;
    ippWriteIO(
        &bytes,
        [](void* target, ipp_uchar_t* data, std::size_t size) -> ssize_t {
          static_cast<QByteArray*>(target)->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
          return static_cast<ssize_t>(size);
        },
        1, nullptr, response);
    ippDelete(response);
    return bytes;
  }

  int pause_;
  QTemporaryDir dir_;
  std::string path_;
  int listener_ = -1, client_ = -1;
  bool ready_ = false;
  std::unique_ptr<QSocketNotifier> accepting_, reading_;
  QByteArray received_;
  int requests_ = 0;
};

class PrintServerTest : public guitest::GuiTest {
 protected:
  void TearDown() override {
    cupsSetServer(nullptr);
    guitest::GuiTest::TearDown();
  }
};

}  // namespace

// A print server busy between the head of its answer and its body (as the server is while it ends
// an aborted job): the answer is read whole once the body comes, the window's events going on
// meanwhile, and the request is not taken for one the server never answered, nor sent again.
TEST_F(PrintServerTest, AnAnswerWhoseBodyComesLaterIsReadWhole) {
  SlowBodiedServer stand_in(400);
  ASSERT_TRUE(stand_in.ready());
  cupsSetServer(stand_in.path().c_str());
  PrintServer server(std::chrono::seconds(5));
  int waits = 0;
  const QueueWait wait = [&waits](int milliseconds, Waiting) {
    ++waits;
    QCoreApplication::processEvents();
    if (milliseconds > 0) QThread::msleep(static_cast<unsigned long>(milliseconds));
    return true;
  };
  Pace pace(wait);
  const PrintServer::Reply reply = server.ask(
      [] {
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/printers/Q");
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", 7);
        return request;
      },
      "/", {}, pace, PrintServer::Repeat::Always);
  ASSERT_EQ(reply.kind, PrintServer::Reply::Kind::Answered);
  EXPECT_TRUE(reply.ok()) << reply.message;
  EXPECT_EQ(stand_in.requests(), 1);
  EXPECT_GE(waits, 2) << "the events waited while the server took its time";
  ipp_attribute_t* id = reply.response ? ippFindAttribute(reply.response.get(), "job-id", IPP_TAG_INTEGER) : nullptr;
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(ippGetInteger(id, 0), 7);
}
