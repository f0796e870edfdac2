// libFuzzer target: any byte sequence as a service reply goes through the reply reader, a
// full walk of its elements and attributes, the reply check and the parameter encoder.
// AddressSanitizer reports any read outside the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "UiPort.h"
#include "service/ServiceConventions.h"
#include "service/XmlReply.h"

namespace {

// Counts the boxes so the message path runs too.
class CountingUi : public dovl::NullUiPort {
public:
    void MessageBox(const std::string& text, const std::string&, dovl::MsgIcon) override { total += text.size(); }
    std::size_t total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The typical reading of a record list, with names taken from the input itself so
    // the prefix-matching rule meets arbitrary names.
    dovl::XmlReply reply(text);
    const std::string probeName = text.substr(0, text.size() < 12 ? text.size() : 12);
    reply.FindChild("ErrorNum");
    (void)reply.ChildText();
    reply.FindChild(probeName);
    if (reply.FindChild("rsSMS") && reply.EnterChild()) {
        while (reply.FindChild("MsgItem ")) {
            (void)reply.ChildText();
            if (!reply.EnterChild()) break;
            (void)reply.Attribute("Phone");
            (void)reply.Attribute(probeName);
            reply.LeaveToParent();
        }
        reply.LeaveToParent();
    }

    // Every element depth-first: find the next child, enter it, read it, leave when done.
    dovl::XmlReply walk(text);
    for (std::size_t steps = 0; steps < 200000; ++steps) {
        if (walk.FindChild()) {
            (void)walk.ChildText();
            (void)walk.ChildMessageText();
            if (!walk.EnterChild()) break;
            (void)walk.Attribute("a");
            (void)walk.Attribute(probeName);
        } else if (!walk.LeaveToParent()) {
            break;
        }
    }

    CountingUi ui;
    std::string lastError;
    dovl::CheckReply(text, true, &lastError, &ui);
    (void)dovl::ServiceErrorText(probeName);

    std::string encoded;
    dovl::TryEncodeParamValue(text, encoded);
    return 0;
}
