#pragma once
// The print server's question for a password, asked of the user once a look at the server.
//
// libcups calls its password callback again for each request that the server answers "401
// Unauthorized", and again for each retry of a password it refused; a look at the printers through
// Qt Print Support alone makes many requests. While a PasswordLook stands, the user is asked once:
// the password given answers every request of the look, a refused one included (libcups tries it a
// few times, then gives up), and after a Cancel nothing more is asked until the look ends. Outside
// a look each question is asked.
//
// The program puts its own password callback in place on the window's thread when it first looks
// at its print server, after Qt Print Support has put in its own (which asks each time): Qt Print
// Support is loaded first for that, against a server that is not there, so that its loading asks
// the real server nothing.

#include <functional>
#include <optional>
#include <string>

namespace platform::printing {

// The user's answer when the print server `server` asks for the password of `user` (to use
// `resource`): the password, or none when the user cancelled. The program's own asks in a dialog,
// where the user may also change the user name.
using PasswordQuestion =
    std::function<std::optional<std::string>(const std::string& user, const std::string& server, const std::string& resource)>;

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
  bool asked_ = false;
  std::optional<std::string> password_;  // none after a Cancel
};

}  // namespace platform::printing
