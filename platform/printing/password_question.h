#pragma once
// The print server's question for a password, asked of the user once a look at the server.
//
// libcups calls its password callback again for each request that the server answers "401
// Unauthorized", and again for each retry of a password it refused; a look at the printers through
// Qt Print Support alone makes many requests. While a PasswordLook stands, the user is asked once:
// the password given answers every request of the look, until the server refuses it. A refused
// password is never given again within the look: the user is asked again, the question saying that
// the last one was refused (a password typed again that was refused already is not sent, and the
// question comes again), and after a Cancel nothing more is asked and no password is given until
// the look ends. Outside a look each question is asked.
//
// The program's own exchange with the server (print_server.h) tells the callback when the server
// refused the password it carried (PasswordAsk). libcups's own connections (Qt Print Support's)
// cannot: a connection that asks again after it was given the look's password had it refused.
//
// The program puts its own password callback in place on the window's thread when it first looks
// at its print server, after Qt Print Support has put in its own (which asks each time): Qt Print
// Support is loaded first for that, against a server that is not there, so that its loading asks
// the real server nothing.

#include <cups/cups.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::printing {

// The user's answer when the print server `server` asks for the password of `user` (to use
// `resource`): the password, or none when the user cancelled. `refused`: the server did not accept
// the last user name and password given. The program's own asks in a dialog, where the user may
// also change the user name.
using PasswordQuestion = std::function<std::optional<std::string>(
    const std::string& user, const std::string& server, const std::string& resource, bool refused)>;

// Puts `question` in place of the program's password dialog (an empty one brings the dialog back);
// returns the one it replaces.
PasswordQuestion setPasswordQuestion(PasswordQuestion question);

// A look at the print server on the window's thread, from its construction to its end. While
// several stand, the oldest asks for all.
class PasswordLook {
 public:
  PasswordLook();
  ~PasswordLook();
  PasswordLook(const PasswordLook&) = delete;
  PasswordLook& operator=(const PasswordLook&) = delete;

 private:
  friend struct PasswordAnswers;
  std::optional<std::string> password_;  // the user's, until the server refuses it
  std::string givenAs_;                  // the user name and password given, as one
  bool cancelled_ = false;               // the user cancelled: nothing more is asked
  bool lastRefused_ = false;             // the server refused the last password given
  std::vector<std::string> refused_;     // the user names and passwords the server refused
  std::vector<http_t*> handed_;          // libcups's own connections given the password
};

// The program's exchange asks libcups for credentials for its connection (cupsDoAuthentication)
// while one stands on this thread. `refused`: the server has just refused a password the callback
// gave for that connection.
class PasswordAsk {
 public:
  explicit PasswordAsk(bool refused);
  ~PasswordAsk();
  PasswordAsk(const PasswordAsk&) = delete;
  PasswordAsk& operator=(const PasswordAsk&) = delete;

 private:
  friend struct PasswordAnswers;
  bool refused_;
  PasswordAsk* outer_;
};

}  // namespace platform::printing
