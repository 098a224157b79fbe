/*
 * Reads GNOME's title bar double-click action, but only in a session that names GNOME. Returns
 * nothing when the schema, the key or a string value is missing.
 */
#include "platform/desktop_settings.h"

#include <gio/gio.h>

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

bool sessionIsGnome() {
    // XDG_CURRENT_DESKTOP is a colon-separated list; each name is compared to GNOME ignoring case,
    // so "ubuntu:GNOME" matches but "GNOME-Classic" alone does not.
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    if (!desktops) return false;
    std::string_view list(desktops);
    while (!list.empty()) {
        const auto colon = list.find(':');
        std::string_view name = list.substr(0, colon);
        if (name.size() == 5 && g_ascii_strncasecmp(name.data(), "GNOME", 5) == 0) return true;
        // The last name has no colon after it.
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return false;
}

}  // namespace

std::optional<std::string> gnomeTitlebarDoubleClickAction() {
    static constexpr const char* kSchema = "org.gnome.desktop.wm.preferences";
    static constexpr const char* kKey = "action-double-click-titlebar";
    if (!sessionIsGnome()) return std::nullopt;
    // g_settings_new aborts the program on a schema that is not installed, so look first.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return std::nullopt;
    // TRUE makes the lookup search parent sources as well.
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
    if (!schema) return std::nullopt;
    const bool hasKey = g_settings_schema_has_key(schema, kKey);
    std::optional<std::string> result;
    if (hasKey) {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        GVariant* value = g_settings_get_value(settings, kKey);
        // Only a string value is returned; any other type leaves the result empty.
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) result = g_variant_get_string(value, nullptr);
        g_variant_unref(value);
        g_object_unref(settings);
    }
    // The schema reference is released on every path after a successful lookup.
    g_settings_schema_unref(schema);
    return result;
}

}  // namespace platform
