#include "FakeCoreUI.h"

TFakeCoreUI::TFakeCoreUI() : Previous(CoreUI) { CoreUI = this; }

TFakeCoreUI::~TFakeCoreUI() { CoreUI = Previous; }

void TFakeCoreUI::SetMainCaption(const std::string &Caption_) { Caption = Caption_; }

void TFakeCoreUI::ShowError(const std::string &Text) { Errors.push_back(Text); }

void TFakeCoreUI::ShowMessage(const std::string &Text) { Messages.push_back(Text); }

TCanvas *TFakeCoreUI::DiagramCanvas() { return Canvas; }
void TFakeCoreUI::AddMessage(const std::string &Text) { Trace.push_back(Text); }
