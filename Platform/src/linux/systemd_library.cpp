/*
 * Opens libsystemd at run time and fills one table of its function pointers. library() runs open
 * once, through a function-local static, so every later caller gets the same pointer. open
 * resolves each symbol in turn and gives null if the library or any one of the symbols is missing.
 */
#include "Platform/src/linux/systemd_library.h"

#include <dlfcn.h>

namespace platform::systemd {
namespace {

template <typename F>
bool resolve(void* handle, const char* name, F& function) {
    // dlsym's void* is cast to the exact pointer type declared in Library, so calls through the
    // table keep their C signatures.
    function = reinterpret_cast<F>(::dlsym(handle, name));
    return function != nullptr;
}

const Library* open() {
    // RTLD_NOW binds everything at once, so a missing dependency fails here rather than at a later
    // call; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* handle = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    static Library table;
    // The && chain stops at the first missing symbol, and any miss returns null, so a caller never
    // gets a partly filled table.
    const bool ok = resolve(handle, "sd_journal_sendv", table.journal_sendv) &&
                    resolve(handle, "sd_bus_open_user", table.bus_open_user) &&
                    resolve(handle, "sd_bus_flush_close_unref", table.bus_flush_close_unref) &&
                    resolve(handle, "sd_bus_flush", table.bus_flush) &&
                    resolve(handle, "sd_bus_process", table.bus_process) &&
                    resolve(handle, "sd_bus_get_fd", table.bus_get_fd) &&
                    resolve(handle, "sd_bus_get_events", table.bus_get_events) &&
                    resolve(handle, "sd_bus_get_timeout", table.bus_get_timeout) &&
                    resolve(handle, "sd_bus_send", table.bus_send) &&
                    resolve(handle, "sd_bus_call", table.bus_call) &&
                    resolve(handle, "sd_bus_call_method", table.bus_call_method) &&
                    resolve(handle, "sd_bus_add_match", table.bus_add_match) &&
                    resolve(handle, "sd_bus_request_name", table.bus_request_name) &&
                    resolve(handle, "sd_bus_slot_unref", table.bus_slot_unref) &&
                    resolve(handle, "sd_bus_error_free", table.bus_error_free) &&
                    resolve(handle, "sd_bus_message_new_signal", table.bus_message_new_signal) &&
                    resolve(handle, "sd_bus_message_new_method_call", table.bus_message_new_method_call) &&
                    resolve(handle, "sd_bus_message_append", table.bus_message_append) &&
                    resolve(handle, "sd_bus_message_read", table.bus_message_read) &&
                    resolve(handle, "sd_bus_message_get_sender", table.bus_message_get_sender) &&
                    resolve(handle, "sd_bus_message_unref", table.bus_message_unref);
    return ok ? &table : nullptr;
}

}  // namespace

const Library* library() {
    // C++ runs this initialiser only once, and concurrent first callers wait for it, so dlopen is
    // attempted at most once per process.
    static const Library* const opened = open();
    return opened;
}

}  // namespace platform::systemd
