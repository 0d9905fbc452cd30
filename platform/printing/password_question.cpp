#include "platform/printing/password_question.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>

#include <cups/cups.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/gui/test_seam.h"

namespace platform::printing {
namespace {

// The program's dialog: the user name (which the user may change) and the password.
std::optional<std::string> askInADialog(const std::string& user, const std::string& server, const std::string&,
                                        bool refused) {
  if (gui::test::testMode()) {
    std::fprintf(stderr, "password question: the print server %s asked for a password without a test's answer\n",
                 server.c_str());
    return std::nullopt;
  }
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(QStringLiteral("Print Server Password"));
  auto* layout = new QFormLayout(&dialog);
  const std::string named = "The print server " + server;
  auto* text = new QLabel(QString::fromStdString(
      refused ? named + " did not accept the user name and password given. It asks for a user name and password."
              : named + " asks for a user name and password."));
  text->setWordWrap(true);
  layout->addRow(text);
  auto* name = new QLineEdit(QString::fromStdString(user));
  layout->addRow(QStringLiteral("User name:"), name);
  auto* password = new QLineEdit;
  password->setEchoMode(QLineEdit::Password);
  layout->addRow(QStringLiteral("Password:"), password);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  password->setFocus();
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (name->text().toStdString() != user) cupsSetUser(name->text().toLocal8Bit().constData());
  return password->text().toStdString();
}

PasswordQuestion& question() {
  static PasswordQuestion q;
  return q;
}

// The looks standing, oldest first.
std::vector<PasswordLook*>& looks() {
  static std::vector<PasswordLook*> standing;
  return standing;
}

// The exchange's ask standing on this thread (the innermost).
thread_local PasswordAsk* currentAsk = nullptr;

// The user name and password as one key, to compare with refused ones.
std::string credentials(const std::string& user, const std::string& password) { return user + '\n' + password; }

}  // namespace

// libcups's password callback of the window's thread.
struct PasswordAnswers {
  static const char* answer(const char*, http_t* http, const char*, const char* resource, void*) {
    PasswordLook* look = looks().empty() ? nullptr : looks().front();
    PasswordAsk* ask = currentAsk;
    // The server as messages name it: with its port when that is not IPP's own.
    char host[256] = "";
    std::string server;
    if (http != nullptr) {
      httpGetHostname(http, host, sizeof host);
      server = host;
      http_addr_t* address = httpGetAddress(http);
      if (address != nullptr && httpAddrFamily(address) != AF_LOCAL && httpAddrPort(address) != 631)
        server += ":" + std::to_string(httpAddrPort(address));
    }
    const std::string where = resource != nullptr ? resource : "";
    const auto questionFor = [&](bool refused) {
      const std::string user = cupsUser();
      return question() ? question()(user, server, where, refused) : askInADialog(user, server, where, refused);
    };
    if (look == nullptr) {
      // Outside a look each question is asked; a libcups connection that asks again right after it
      // was given a password had it refused.
      static http_t* lastGiven = nullptr;
      const bool refused = ask != nullptr ? ask->refused_ : http != nullptr && http == lastGiven;
      lastGiven = nullptr;
      const std::optional<std::string> given = questionFor(refused);
      if (!given) return nullptr;
      if (ask == nullptr) lastGiven = http;
      // libcups copies the password at once; the text needs to outlive the call only.
      static std::string kept;
      kept = *given;
      return kept.c_str();
    }
    const bool handed = std::find(look->handed_.begin(), look->handed_.end(), http) != look->handed_.end();
    if (look->password_ && (ask != nullptr ? ask->refused_ : handed)) {
      // The server refused the look's password: it is not given again.
      look->refused_.push_back(std::move(look->givenAs_));
      look->password_.reset();
      look->handed_.clear();
      look->lastRefused_ = true;
    }
    if (look->cancelled_) return nullptr;
    if (!look->password_) {
      bool refused = look->lastRefused_ || (ask != nullptr && ask->refused_);
      for (;;) {
        std::optional<std::string> given = questionFor(refused);
        if (!given) {
          look->cancelled_ = true;
          return nullptr;
        }
        std::string typed = credentials(cupsUser(), *given);
        // One the server refused already is not sent again: the user is asked once more.
        if (std::find(look->refused_.begin(), look->refused_.end(), typed) == look->refused_.end()) {
          look->password_ = std::move(given);
          look->givenAs_ = std::move(typed);
          look->lastRefused_ = false;
          break;
        }
        refused = true;
      }
    }
    if (ask == nullptr && !handed) look->handed_.push_back(http);
    return look->password_->c_str();
  }

  // The program's callback goes in, after Qt Print Support's own (loaded once, asking nobody).
  static void install() {
    static bool qtLoaded = false;
    if (!qtLoaded) {
      qtLoaded = true;
      const std::string server = cupsServer();
      const int port = ippPort();
      cupsSetServer("/nonexistent/print-server");
      (void)QPrinterInfo::defaultPrinterName();
      cupsSetServer(server.c_str());
      ippSetPort(port);
    }
    cupsSetPasswordCB2(&PasswordAnswers::answer, nullptr);
  }
};

PasswordQuestion setPasswordQuestion(PasswordQuestion q) {
  PasswordQuestion previous = std::move(question());
  question() = std::move(q);
  return previous;
}

PasswordLook::PasswordLook() {
  PasswordAnswers::install();
  looks().push_back(this);
}

PasswordLook::~PasswordLook() { std::erase(looks(), this); }

PasswordAsk::PasswordAsk(bool refused) : refused_(refused), outer_(currentAsk) { currentAsk = this; }

PasswordAsk::~PasswordAsk() { currentAsk = outer_; }

}  // namespace platform::printing
