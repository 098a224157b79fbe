#pragma once
// libsystemd's entry points that the journal and session-bus backends use, opened at run time on
// first use instead of linked: a program that neither logs nor talks to the bus (a quick command
// of the command-line tool) does not pay for loading it and the libraries it pulls in. The
// headers give only the types.
#include <systemd/sd-bus.h>
#include <systemd/sd-journal.h>

namespace platform::systemd {

struct Library {
    decltype(&::sd_journal_sendv) journal_sendv;
    decltype(&::sd_bus_open_user) bus_open_user;
    decltype(&::sd_bus_flush_close_unref) bus_flush_close_unref;
    decltype(&::sd_bus_flush) bus_flush;
    decltype(&::sd_bus_process) bus_process;
    decltype(&::sd_bus_get_fd) bus_get_fd;
    decltype(&::sd_bus_get_events) bus_get_events;
    decltype(&::sd_bus_get_timeout) bus_get_timeout;
    decltype(&::sd_bus_send) bus_send;
    decltype(&::sd_bus_call) bus_call;
    decltype(&::sd_bus_call_method) bus_call_method;
    decltype(&::sd_bus_add_match) bus_add_match;
    decltype(&::sd_bus_request_name) bus_request_name;
    decltype(&::sd_bus_slot_unref) bus_slot_unref;
    decltype(&::sd_bus_error_free) bus_error_free;
    decltype(&::sd_bus_message_new_signal) bus_message_new_signal;
    decltype(&::sd_bus_message_new_method_call) bus_message_new_method_call;
    decltype(&::sd_bus_message_append) bus_message_append;
    decltype(&::sd_bus_message_read) bus_message_read;
    decltype(&::sd_bus_message_get_sender) bus_message_get_sender;
    decltype(&::sd_bus_message_unref) bus_message_unref;
};

// The library, opened once per process and never closed; null when it is not installed (then
// there is no journal and no session bus).
const Library* library();

}  // namespace platform::systemd
