#pragma once
// The contact commands of the list: delete (handing a referenced contact over to a folder
// that lists it), copy the numbers as text, copy, cut and paste through the process-wide
// contact clipboard, and the numbers handed to the send screen.
#include <string>
#include <vector>

namespace dovl {

class AppContext;
class UiPort;

// What the list has selected.
struct ContactSelection {
    std::vector<std::string> numbers;  // the selected rows' numbers, top to bottom
    bool wholeFolder = false;          // Ctrl+A: act on the whole folder (not for search results)
    bool searchResult = false;         // the list shows quick-search results
    bool WholeFolder() const { return wholeFolder && !searchResult; }
};

class ContactOperations {
public:
    ContactOperations(AppContext& ctx, UiPort& ui) : m_ctx(ctx), m_ui(ui) {}

    // Deletes the selection from `folder`. A contact the folder owns passes to a folder that
    // references it (and that folder's reference goes); a contact it only references loses
    // that reference. Afterwards, when some of the numbers are still in the address book,
    // asks whether to delete them from the other folders too.
    bool Delete(int folder, const ContactSelection& selection);
    // The selected numbers, bottom row first, each followed by a line feed.
    bool CopyNumbers(const ContactSelection& selection, std::string& text);
    bool Copy(int folder, const ContactSelection& selection);
    bool Cut(int folder, const ContactSelection& selection);
    // Pastes the clipboard into `target`: a reference for every number the folder does not
    // list yet; after a cut, ownership moves from the source folder. The clipboard stays.
    bool Paste(int target);
    // The numbers to hand to the send screen, sorted and once each: unsubscribed and invalid
    // contacts are left out; a white-list account may hand over authorised contacts only.
    bool NumbersToSend(int folder, const ContactSelection& selection, std::vector<std::string>& numbers);

private:
    bool SelectedNumbers(int folder, const ContactSelection& selection, std::vector<std::string>& numbers);
    bool FillClipboard(int folder, const ContactSelection& selection, bool cut);
    bool Fail();

    AppContext& m_ctx;
    UiPort& m_ui;
};

}  // namespace dovl
