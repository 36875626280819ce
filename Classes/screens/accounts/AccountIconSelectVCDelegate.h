#pragma once
// The answer of the account icon screen: the screen, a category (always null), the chosen icon's file
// name (nullopt when cancelled or nothing is selected) and an object (always null).
#include <optional>
#include <string>

#include "Platform/foundation/Value.h"

class AccountIconSelectVC;

class AccountIconSelectVCDelegate {
public:
    virtual ~AccountIconSelectVCDelegate() = default;
    virtual void accountIconSelectVCDone(AccountIconSelectVC& controller, const fnd::Value& category,
                                         const std::optional<std::string>& icon, const fnd::Value& obj) = 0;
};
