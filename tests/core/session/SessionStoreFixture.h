#pragma once
// A client context on a fresh data folder with the off-line database open, for the session
// operations that work on local tables only; the service client points at nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "UiPort.h"
#include "app/AppContext.h"
#include "service/ServiceClient.h"
#include "store/CADORecordset.h"
#include "support/DbQuery.h"
#include "store/Schema.h"
#include "support/TempDir.h"

namespace dovl::test {

struct HintRecorder : NullUiPort {
    std::vector<int> hints;
    std::vector<std::string> boxes;
    void UpdateViews(int hint) override { hints.push_back(hint); }
    void MessageBox(const std::string& text, const std::string&, MsgIcon) override { boxes.push_back(text); }
};

class SessionStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx = std::make_unique<AppContext>(tmp.Dir());
        ASSERT_TRUE(ctx->EnsureDatabases());
        ASSERT_TRUE(ctx->OpenAppDatabase(kOfflineDbName, ui));
        client = std::make_unique<ServiceClient>(tmp.Dir(), 200, 200);
    }

    std::string One(const std::string& sql, const std::vector<SqlParam>& params = {}) {
        return test::QueryText(ctx->db, sql, params);
    }
    int Count(const std::string& sql, const std::vector<SqlParam>& params = {}) { return std::stoi(One(sql, params)); }
    void Exec(const std::string& sql, const std::vector<SqlParam>& params = {}) { test::ExecOrFail(ctx->db, sql, params); }

    TempDir tmp;
    HintRecorder ui;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<ServiceClient> client;
};

}  // namespace dovl::test
