#pragma once
// Installs the conversation layout in the main frame: the chat view, the conversation list in
// the left column, and the pop-up's "open the sender's conversation".
namespace dovl {

class CMainFrame;
class CTalkListView;
class CTalkView;

void InstallConversations(CMainFrame& frame);

// The conversation list and chat view the frame shows now (null when not shown).
CTalkListView* ShownTalkList(CMainFrame& frame);
CTalkView* ShownTalkView(CMainFrame& frame);

}  // namespace dovl
