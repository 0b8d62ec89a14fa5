// Named objects within the scope: abstract-namespace Unix sockets, which
// the kernel drops with the process that holds them.
#pragma once

#include <string>

namespace plat {

// "\0brasslark.<scope>.<kind>.<name>" as a socket address; false when the
// name does not fit.
bool named_bind(const std::string& kind, const std::string& name, int* fd_out);
bool named_is_bound(const std::string& kind, const std::string& name);
// Connects to a bound name (and sends one byte); false when nobody listens.
bool named_poke(const std::string& kind, const std::string& name);

// The one-instance listener of the game window: a thread that accepts
// pokes and calls on_poke for each.
struct NamedListener;
NamedListener* named_listen(const std::string& kind, const std::string& name, void (*on_poke)());
void named_listener_stop(NamedListener* listener);

}  // namespace plat
