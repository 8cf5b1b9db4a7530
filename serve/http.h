#pragma once

// cpp-httplib as Debian builds it: a library, with HTTPS (so that `hill
// submit` reaches a server behind a TLS proxy) and compression; its
// settings come from its pkg-config file, so that every file agrees with it.
#include <httplib.h>
