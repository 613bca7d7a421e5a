#pragma once

#include <QString>

namespace orvo {

// One usable IPv4 address of this computer with the prefix length of its
// interface's network.
struct IPv4Link {
    QString address; // dotted decimal
    int prefixLength = 24;
    QString interfaceName;

    friend bool operator==(const IPv4Link&, const IPv4Link&) = default;
};

} // namespace orvo
