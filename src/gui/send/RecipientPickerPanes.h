#pragma once
// Puts the recipient picker into the main frame's left column (folder view over contact view)
// and finds the send screen the pickers add to.
namespace dovl {

class CMainFrame;
class CMessageSendEx;

void InstallRecipientPicker(CMainFrame& frame);

// The send screen among the frame's working view's tab pages; null when it does not show.
CMessageSendEx* ShownSendScreen(CMainFrame& frame);

}  // namespace dovl
