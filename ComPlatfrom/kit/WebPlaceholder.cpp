/*
 * Shows a web address as centred, wrapped text and can hand that address to the desktop. loadURL
 * stores the address that openExternally later checks and passes on, so asking to open before any
 * load finds an empty string and returns false.
 */
#include "ComPlatfrom/kit/WebPlaceholder.h"

#include "ComPlatfrom/kit/Label.h"
#include "stage/foundation/Log.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace stage::account {

std::shared_ptr<WebPlaceholder> WebPlaceholder::create(const Rect& frame) {
    return std::shared_ptr<WebPlaceholder>(new WebPlaceholder(frame));
}

void WebPlaceholder::loadURL(const std::string& url) {
    url_ = url;
    setBackgroundColor(Color::white());
    // The label is made once, inset 10 points on each side (a width of 320 gives 300); later loads
    // only replace its text.
    if (!label_) {
        label_ = Label::create(Rect(10, 10, bounds().size.width - 20, bounds().size.height - 20));
        label_->setNumberOfLines(0);
        label_->setFont(Font::system(14));
        label_->setTextColor(Color::rgb(60, 60, 60));
        label_->setTextAlignment(TextAlignment::Center);
        addSubview(label_);
    }
    label_->setText(url);
}

bool WebPlaceholder::openExternally() const {
    // Only web addresses, passed as one argument without a shell.
    if (url_.rfind("http://", 0) != 0 && url_.rfind("https://", 0) != 0) return false;
    pid_t pid = 0;
    // argv takes writable strings, so both are copied from the constants; the copies must live
    // until the spawn returns.
    std::string program = "xdg-open", address = url_;
    char* argv[] = {program.data(), address.data(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        stage::log("VADedAdedivuz: no desktop opener for the page");
        return false;
    }
    // The opener returns at once; reap it so it leaves no zombie.
    int status = 0;
    waitpid(pid, &status, 0);
    // An opener that starts but exits with a nonzero code, or dies from a signal, also gives
    // false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace stage::account
