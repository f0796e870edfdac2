#pragma once
// A running simulator per test, with the demo accounts it seeds on a new state file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "SimProcess.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

namespace dovl::sim::test {

class SimTest : public ::testing::Test {
protected:
    void SetUp() override { sim.Start(); }

    // Logs in as the demo administrator.
    std::string LoginAdmin() { return sim.Login("demo001", "admin", "admin123"); }
    std::string Stock(const std::string& id) { return Field(sim.Get("GetSMSStock.asp", {{"ActiveID", id}}).text, "Stock"); }
    // Approves a text and returns its JobID (empty on refusal).
    std::string Approve(const std::string& id, const std::string& content, const std::string& type = "1",
                        const std::string& date = "", const std::string& time = "") {
        auto r = sim.Get("MessSMSQuery.asp",
                         {{"ActiveID", id}, {"Content", content}, {"SMSType", type}, {"SendDate", date}, {"SendTime", time}});
        return Field(r.text, "JobID");
    }

    SimProcess sim;
};

}  // namespace dovl::sim::test
