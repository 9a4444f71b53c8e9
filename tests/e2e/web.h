// What the web build's tests ask of the browser driver (web/driver.js)
// beyond what the X server gives the page: fingers on the page, by the
// browser's own touch input, the page's buttons and what its layout is.
// The driver of the page started last takes the commands, on the control
// socket the web platform gives it; driver.js says which there are.
#pragma once

#include <chrono>
#include <string>

namespace e2e {

// Sends `command` and returns the driver's reply without its "ok" once the
// browser has done it. Throws when the driver replies with an error, or
// with nothing within `deadline`.
std::string web_command(const std::string& command,
                        std::chrono::milliseconds deadline = std::chrono::seconds(15));

}  // namespace e2e
