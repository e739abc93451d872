#include "HelpButton.h"

HelpButton::HelpButton() = default;
