#pragma once
// The device's IPv4 interface addresses.
#include <map>
#include <string>

class localhostAdresses {
public:
    // Interface name → dotted IPv4 address, one entry per IPv4 interface address; empty when the
    // interfaces cannot be listed.
    static std::map<std::string, std::string> listLocals();
};
