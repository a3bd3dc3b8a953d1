/*
 * Builds the three file-picker requests, each with its own title, thread name and filter, and
 * derives the folder, name and path a save uses. It also turns a prepared import into plan entries
 * whose page sizes are whole thousandths of a point. Every function here is a pure function of its
 * arguments, apart from the fresh UUID that each imported entry gets.
 */
#include "app/file_flows.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/base/uuid.h"

namespace pdf_viewer::app {
namespace {

constexpr std::string_view kPdfMime = "application/pdf";
constexpr std::string_view kImportPrefix = "import-";
constexpr double kMaxMilli = 4294967295.0;

kesa_ui::FileFilter pdf_filter() { return {"PDF documents", {std::string(kPdfMime)}}; }

// Converts points to rounded thousandths. For example, 612.0004 becomes 612000, and 0.0005 rounds
// half away from zero to 1. Zero, negative and NaN sizes give 0, and anything above kMaxMilli is
// clamped to it before the cast.
std::uint32_t milli(double points) {
    const double value = std::round(points * 1000.0);  // half away from zero
    // Written as a negated comparison so that NaN, which compares false, also returns 0.
    if (!(value > 0)) return 0;
    return static_cast<std::uint32_t>(std::min(value, kMaxMilli));
}

}  // namespace

kesa_ui::PickRequest open_picker_request() {
    auto request = kesa_ui::PickRequest::open(std::string(kOpenPickerTitle), "Open");
    request.thread_name(std::string(kOpenThread)).filter(pdf_filter()).all_files();
    return request;
}

kesa_ui::PickRequest save_picker_request(std::string proposed_name) {
    auto request = kesa_ui::PickRequest::save(std::string(kSavePickerTitle), "Save", std::move(proposed_name));
    request.thread_name(std::string(kSaveThread)).filter(pdf_filter());
    return request;
}

kesa_ui::PickRequest import_picker_request() {
    auto request = kesa_ui::PickRequest::open(std::string(kImportPickerTitle), "Import");
    request.thread_name(std::string(kImportThread))
        .filter({"PDF or image", {std::string(kPdfMime), "image/png", "image/jpeg"}})
        .all_files();
    return request;
}

std::filesystem::path picker_folder(const std::filesystem::path& document_path, const std::filesystem::path& home) {
    return document_path.has_parent_path() ? document_path.parent_path() : home;
}

std::string proposed_save_name(const std::filesystem::path& document_path) {
    std::string stem = document_path.stem().string();
    if (stem.empty()) stem = "document";
    return stem + "-annotated.pdf";
}

// The extension is lowercased in ASCII only. "scan.PDF" is kept as it is, "scan.txt" becomes
// "scan.txt.pdf" and "scan" becomes "scan.pdf".
std::string normalised_save_path(std::string path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (extension != ".pdf") path += ".pdf";
    return path;
}

std::string saved_file_label(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    return name.empty() ? "the file" : name;
}

document::ImportPages import_pages_action(const engine::ImportRequest& request,
                                          const engine::PreparedImport& prepared) {
    document::ImportPages action;
    action.after_id = request.after_id;
    // Page numbers are 1-based, so i + 1 both names the source page within the imported file and
    // orders the entries.
    for (std::size_t i = 0; i < prepared.page_sizes.size(); ++i) {
        const engine::PageSize& size = prepared.page_sizes[i];
        document::ImportedPage imported{prepared.content_hash, prepared.content_kind, i + 1, milli(size.width),
                                        milli(size.height)};
        // Each page gets a new random id, so importing the same file twice adds distinct entries.
        action.pages.push_back({std::string(kImportPrefix) + base::uuid_v4(), i + 1, std::move(imported)});
    }
    return action;
}

}  // namespace pdf_viewer::app
