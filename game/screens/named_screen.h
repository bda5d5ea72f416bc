// A screen's stable name: what the `scene` script command, the window's frame statistics and the
// browser probe print for it, whatever its C++ class is called. Scripts, tests and the browser
// test compare these names, so they stay as they are.
#pragma once

#include <string_view>

class NamedScreen {
public:
    virtual ~NamedScreen() = default;
    virtual std::string_view screenName() const = 0;
};
