#include "platform/printing/password_question.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>

#include <cups/cups.h>

#include <cstdio>
#include <vector>

#include "platform/gui/test_seam.h"

namespace platform::printing {
namespace {

// The program's dialog: the user name (which the user may change) and the password.
std::optional<std::string> askInADialog(const std::string& user, const std::string& server, const std::string&) {
  if (gui::test::testMode()) {
    std::fprintf(stderr, "password question: the print server %s asked for a password without a test's answer\n",
                 server.c_str());
    return std::nullopt;
  }
  QDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(QStringLiteral("Print Server Password"));
  auto* layout = new QFormLayout(&dialog);
  auto* text = new QLabel(QString::fromStdString("The print server " + server + " asks for a user name and password."));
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

}  // namespace

// libcups's password callback of the window's thread.
struct PasswordAnswers {
  static const char* answer(const char*, http_t* http, const char*, const char* resource, void*) {
    PasswordLook* look = looks().empty() ? nullptr : looks().front();
    if (look != nullptr && look->asked_) return look->password_ ? look->password_->c_str() : nullptr;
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
    const std::string user = cupsUser();
    const std::optional<std::string> given =
        question() ? question()(user, server, resource != nullptr ? resource : "")
                   : askInADialog(user, server, resource != nullptr ? resource : "");
    if (look != nullptr) {
      look->asked_ = true;
      look->password_ = given;
      return given ? look->password_->c_str() : nullptr;
    }
    // libcups copies the password at once; the text needs to outlive the call only.
    static std::string kept;
    if (!given) return nullptr;
    kept = *given;
    return kept.c_str();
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

}  // namespace platform::printing
