#pragma once
// Exporting contacts to a workbook: the contacts a folder lists ("导出选中目录名片", with the
// custom columns) and every contact with its folder ("导出所有目录名片"). The front end asks for
// the file between CheckFolder and the export; the export shows its completion message.
#include <string>

#include "workbook/Exports.h"

namespace dovl {

class AppContext;
class UiPort;

class ContactExport {
public:
    ContactExport(AppContext& ctx, UiPort& ui) : m_ctx(ctx), m_ui(ui) {}

    // A folder is chosen ("请选择需要导出名片的目录!") and lists contacts ("没有可导出的名片资料!").
    bool CheckFolder(int folder);
    // "名片资料_" + the folder's name.
    std::string FolderSheetName(int folder);
    // The folder's own and referenced contacts, system then custom columns; on success
    // "从[folder]导出名片资料到[path]完成！". A cancel ends silently, a failure says why.
    bool ExportFolder(int folder, const std::string& path, const ExportProgress& progress = {});
    // Every contact under the full name of its folder, sheet "名片资料"; on success
    // "导出所有名片资料到[path]完成！".
    bool ExportAll(const std::string& path, const ExportProgress& progress = {});
    // True after an export that stopped because the progress callback said so.
    bool WasCancelled() const { return m_cancelled; }

private:
    bool Finish(bool ok, const std::string& error, const std::string& doneText);

    AppContext& m_ctx;
    UiPort& m_ui;
    bool m_cancelled = false;
};

}  // namespace dovl
