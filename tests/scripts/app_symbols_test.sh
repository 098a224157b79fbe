#!/usr/bin/env bash
# The application carries none of the kit's AI and credits code (chat, catalogue, sign-in, the
# account token file, their views) and none of the in-app feedback form or its upload: it uses
# none of it, so none of it may be linked in. Its feedback button opens the web page instead, so
# libcurl, which only the upload needs, is not among the libraries it loads. Nor do widgets it
# never shows come along with another's meta-object code (the draggable panel, the tear-off region).
set -euo pipefail
program=$1
[[ -x "$program" ]] || { echo "app-symbols: $program is missing" >&2; exit 1; }
symbols=$(nm -C "$program")
[[ -n "$symbols" ]] || { echo "app-symbols: nm lists no symbols of $program" >&2; exit 1; }
grep -q 'quil::QuilGlassCard' <<<"$symbols" || { echo "app-symbols: the kit's widgets are not in $program" >&2; exit 1; }
grep -q 'quil::QuilFeedbackService::openInBrowser' <<<"$symbols" ||
  { echo "app-symbols: the feedback button's page road is not in $program" >&2; exit 1; }

check() {
  local what=$1 pattern=$2 found
  found=$(grep -E "$pattern" <<<"$symbols" | head -n 5 || true)
  if [[ -n "$found" ]]; then
    echo "app-symbols: $program links $what, for example:" >&2
    echo "$found" >&2
    status=1
  fi
}
status=0
check "AI or credits code" 'quil::Quil(AI|Credit|AccountTokenFile|DeviceSignIn|DevicePoll|GatewayAI|LoopbackHTTP|LoopbackCallback|PKCE|BudgetWarning|BudgetEditor|AppBudget|BrowserOpener|BackgroundTasks|CompactProgressBar|UnifiedCatalog|UnifiedModelRow|LimitInput|DisclosureRow)'
check "the feedback form" 'quil::QuilFeedbackSheet'
check "the feedback upload" 'quil::QuilFeedbackService::(submit|buildMultipartBody)|quil::QuilNetworkErrorText|platform::http::'
check "widgets it never shows" 'quil::Quil(DraggableFloatingPanel|TearOffDrag)'

needed=$(readelf -d "$program" | grep -F '(NEEDED)' || true)
[[ -n "$needed" ]] || { echo "app-symbols: readelf lists no needed library of $program" >&2; exit 1; }
if grep -q 'libcurl' <<<"$needed"; then
  echo "app-symbols: $program loads libcurl:" >&2
  grep 'libcurl' <<<"$needed" >&2
  status=1
fi
exit $status
