#!/usr/bin/env bash
# The application carries none of the kit's AI and credits code (chat, catalogue, sign-in, the
# account token file, their views): it uses none of it, so none of it may be linked in.
set -euo pipefail
program=$1
[[ -x "$program" ]] || { echo "app-symbols: $program is missing" >&2; exit 1; }
symbols=$(nm -C "$program")
[[ -n "$symbols" ]] || { echo "app-symbols: nm lists no symbols of $program" >&2; exit 1; }
grep -q 'quil::QuilGlassCard' <<<"$symbols" || { echo "app-symbols: the kit's widgets are not in $program" >&2; exit 1; }
pattern='quil::Quil(AI|Credit|AccountTokenFile|DeviceSignIn|DevicePoll|GatewayAI|LoopbackHTTP|LoopbackCallback|PKCE|BudgetWarning|BudgetEditor|AppBudget|BrowserOpener|BackgroundTasks|CompactProgressBar|UnifiedCatalog|UnifiedModelRow|LimitInput|DisclosureRow)'
found=$(grep -E "$pattern" <<<"$symbols" | head -n 5 || true)
if [[ -n "$found" ]]; then
  echo "app-symbols: $program links AI or credits code, for example:" >&2
  echo "$found" >&2
  exit 1
fi
