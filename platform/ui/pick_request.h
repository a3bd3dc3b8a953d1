#pragma once
// File pickers: a request describes the dialog (open or save, title, accept
// label, filters, a proposed name), send() shows it on a thread of its own
// that waits for the answer, and the UI polls the handle once per frame. The
// UI thread never waits on a picker. Dropping an unanswered handle closes its
// dialog and forgets the answer.
//
// How the dialog is shown is the installed PickService's business
// (pick_service.h): the window host installs one that asks the desktop's
// file portal, or GTK's own dialog when no portal answers. Without one, as
// in headless runs, every picker answers with an error at once.
// Thread: requests and handles belong to the UI thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kesa_ui {

// One choice of the dialog's file type list: files of these MIME types.
struct FileFilter {
    std::string label;
    std::vector<std::string> mime_types;
    bool operator==(const FileFilter&) const = default;
};

enum class PickMode { Open, Save };

struct PickChosen {
    std::filesystem::path path;
};
struct PickCancelled {};
struct PickFailed {
    std::string message;
};
// What a picker answered: a path, the user's cancel, or why it failed.
using PickOutcome = std::variant<PickChosen, PickCancelled, PickFailed>;

namespace detail {
struct PickShared;
}

class PickHandle {
public:
    explicit PickHandle(std::shared_ptr<detail::PickShared> shared) : m_shared(std::move(shared)) {}
    ~PickHandle();
    PickHandle(PickHandle&&) noexcept = default;
    PickHandle& operator=(PickHandle&& other) noexcept;
    PickHandle(const PickHandle&) = delete;
    PickHandle& operator=(const PickHandle&) = delete;

    // The answer once the picker has one (handed over once), else nullopt.
    std::optional<PickOutcome> poll();

private:
    void cancel();
    std::shared_ptr<detail::PickShared> m_shared;
};

class PickRequest {
public:
    static PickRequest open(std::string title, std::string accept_label);
    static PickRequest save(std::string title, std::string accept_label, std::string proposed_name);

    // Also offers a choice that lists every file.
    PickRequest& all_files(bool offered = true);
    // The name of the thread that waits for the dialog.
    PickRequest& thread_name(std::string name);
    // Adds a file type choice; the first one added is selected.
    PickRequest& filter(FileFilter filter);
    // The folder the dialog starts in; without one the desktop chooses.
    PickRequest& folder(std::filesystem::path folder);

    // Starts the picker's thread; none when the system refused to start it.
    std::optional<PickHandle> send() const;

    PickMode mode() const { return m_mode; }
    const std::string& title() const { return m_title; }
    const std::string& accept_label() const { return m_accept_label; }
    const std::string& proposed_name() const { return m_proposed_name; }
    const std::vector<FileFilter>& filters() const { return m_filters; }
    bool offers_all_files() const { return m_all_files; }
    const std::filesystem::path& start_folder() const { return m_folder; }
    const std::string& name_of_thread() const { return m_thread_name; }

private:
    PickMode m_mode = PickMode::Open;
    std::string m_title;
    std::string m_accept_label;
    std::string m_proposed_name;
    std::vector<FileFilter> m_filters;
    std::filesystem::path m_folder;
    bool m_all_files = false;
    std::string m_thread_name = "file-picker";
};

}  // namespace kesa_ui
