#pragma once
// The engine of one bulk send: writes the group row of 发送记录表, gets the text approved (one
// job identifier for mobile numbers, one for PHS numbers), writes one 发送记录明细表 row per
// number and submits the numbers in batches, marks refused numbers failed and gives their parts
// back to the balance, and for a scheduled send hands the batch range to "TimingSMS.asp".
//
// Durability: the detail rows of a batch are committed in one transaction before the batch is
// submitted (a batch whose rows cannot be written is not submitted), and the refusals of its
// reply are committed in one transaction after it, so a process that dies mid-send leaves every
// submitted number with its row. A personalised batch's rows are written the same way and get
// each recipient's job identifier from the reply.
#include <map>
#include <string>
#include <vector>

namespace dovl {

class AppContext;
class ServiceClient;
class UiPort;

class SendJob {
public:
    // 发送状态 of an immediate send unless SetStatusText names another.
    static constexpr const char* kDefaultStatusText = "普通发送";

    // `numbers` are taken in the caller's order (duplicates are kept); `content` may start with a
    // placeholder ("{z}:"). Loads the salutations or names when a personalisation flag is set.
    SendJob(AppContext& ctx, ServiceClient& client, UiPort& ui, std::vector<std::string> numbers, std::string content,
            bool bySalutation = false, bool byName = false);
    SendJob(const SendJob&) = delete;
    SendJob& operator=(const SendJob&) = delete;

    // A scheduled send: date "Y-M-D" and time "H:M:S" as the caller formats them.
    void SetSchedule(std::string date, std::string time);
    // Steps the status-bar progress (UiPort::ProgressSet) once per number; the caller starts and
    // hides it.
    void SetProgress(bool on) { m_progress = on; }
    void SetStatusText(std::string text) { m_statusText = std::move(text); }
    // Sets both flags; when either is set the recorded text drops the placeholder and the
    // salutation (or name) of every contact is loaded from 用户表.
    void SetPersonalisation(bool bySalutation, bool byName);

    // The whole send; true when it went through to the end (refused numbers do not make it
    // false). Call once.
    bool Run();

    // Results of Run.
    int GroupId() const { return m_groupId; }
    long long TotalParts() const { return m_totalParts; }
    long long FailedParts() const { return m_failedParts; }
    int FailedNumbers() const { return m_failedNumbers; }
    int Batches() const { return m_batches; }
    const std::string& SmidText() const { return m_smid; }
    const std::string& RecordText() const { return m_recordText; }

private:
    struct Walk {
        std::string jobId;
        int parts = 0;
        int counter = 0;
        int failed = 0;
    };

    bool Personalised() const { return m_bySalutation || m_byName; }
    bool Scheduled() const { return !m_sendDate.empty(); }
    std::string ScheduleText() const { return m_sendDate + " " + m_sendTime; }
    const std::string& NameOf(const std::string& number) const;

    bool WriteGroupRow();
    std::string GetWaitSerial();
    // Records and submits one batch; returns the count of refused numbers.
    int SubmitBatch(const Walk& walk, const std::vector<const std::string*>& batch);
    // Writes the batch's detail rows in one transaction; false (nothing written) on a database error.
    bool RecordBatch(const Walk& walk, const std::vector<const std::string*>& batch);
    int ReadBatchReply(const std::vector<const std::string*>& batch, const std::string& reply);
    int ReadPersonalReply(const std::vector<const std::string*>& batch, const std::string& reply);
    void StepProgress();

    AppContext& m_ctx;
    ServiceClient& m_client;
    UiPort& m_ui;
    std::vector<std::string> m_numbers;
    std::string m_content;
    std::string m_recordText;
    std::string m_sendDate, m_sendTime;
    std::string m_statusText = kDefaultStatusText;
    bool m_progress = false;
    bool m_bySalutation = false, m_byName = false;
    std::map<std::string, std::string> m_nameMap;

    int m_groupId = 0;
    int m_position = 0;
    int m_batches = 0;
    long long m_totalParts = 0, m_failedParts = 0;
    int m_failedNumbers = 0;
    std::string m_personalJobIds;
    std::string m_smid;
};

}  // namespace dovl
