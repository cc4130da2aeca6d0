#pragma once

#include <string>
#include <string_view>

namespace vexor::hud {

// The web pages the popups open, stored settings with deployment defaults.
struct PopupLinks {
    static constexpr std::string_view kStorePageKey = "StorePageUrl";
    static constexpr std::string_view kPrivacyPolicyKey = "PrivacyPolicyUrl";
    static constexpr std::string_view kDefaultStorePage = "https://vexor.example/download";
    static constexpr std::string_view kDefaultPrivacyPolicy = "https://vexor.example/privacy";

    static std::string StorePage();
    static std::string PrivacyPolicy();
};

}  // namespace vexor::hud
