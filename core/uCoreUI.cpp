/*
 * Holds the installed user interface and forwards trace lines while one is set.
 */
#include "uCoreUI.h"

TCoreUI *CoreUI = nullptr;

void AddTraceLine(const std::string &Text)
{
    if (CoreUI)
        CoreUI->AddMessage(Text);
}
