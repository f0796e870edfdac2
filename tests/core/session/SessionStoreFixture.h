#pragma once
// A client context on a fresh data folder with the off-line database open, for the session
// operations that work on local tables only; the service client points at nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiPort.h"
#include "store/CADORecordset.h"
#include "support/OfflineContextFixture.h"

namespace dovl::test {

struct HintRecorder : NullUiPort {
    std::vector<int> hints;
    std::vector<std::string> boxes;
    void UpdateViews(int hint) override { hints.push_back(hint); }
    void MessageBox(const std::string& text, const std::string&, MsgIcon) override { boxes.push_back(text); }
};

class SessionStoreTest : public OfflineContextTest<HintRecorder> {};

}  // namespace dovl::test
