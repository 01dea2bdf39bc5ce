#pragma once

#include <string_view>

/// The fixed scripts that the dialog runs in its page.
namespace quorrin::page_scripts {

inline constexpr std::string_view kClose =
    "if(window.QuorrinInstance && window.QuorrinInstance.close) window.QuorrinInstance.close();";

inline constexpr std::string_view kRefresh =
    "if(window.QuorrinInstance && window.QuorrinInstance.refresh) window.QuorrinInstance.refresh(); "
    "else if(window.QuorrinNative && window.QuorrinNative.refresh) window.QuorrinNative.refresh();";

inline constexpr std::string_view kHideScrollBars =
    "    var style = document.createElement('style');\n"
    "    style.innerHTML = '::-webkit-scrollbar { display: none !important; } "
    "html, body { overflow: hidden !important; -webkit-overflow-scrolling: touch; }';\n"
    "    document.head.appendChild(style);";

}  // namespace quorrin::page_scripts
