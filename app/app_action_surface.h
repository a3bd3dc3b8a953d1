#pragma once
// The viewer's action surface: the resources other programs see (built from
// a snapshot of the application each time they ask) and the running of what
// their actions encode. Typed review actions go through the application's
// dispatch, view operations through its view path, and Open and SaveAs
// through its file-operation path, whose outcome may come later.
// Thread: UI thread only.

#include "actions/view_snapshot.h"
#include "platform/ui/action_surface.h"

namespace pdf_viewer::app {

class PdfApp;

// The view and review of `app` as the resource builders read them.
actions::ViewSnapshot view_snapshot(const PdfApp& app);

class AppActionSurface final : public kesa_ui::ActionSurface {
public:
    // Borrowed: the application owns its surface.
    explicit AppActionSurface(PdfApp& app) : m_app(&app) {}

    kesa_actions::Resource list_resources() const override;
    std::optional<kesa_actions::Resource> resolve(std::string_view address) const override;
    kesa_actions::InvokeOutcome perform(const kesa_actions::InvocationId& id, const kesa_actions::Operation& operation,
                                        kesa_ui::State& state) override;
    std::optional<kesa_actions::InvokeOutcome> poll(const kesa_actions::InvocationId& id, bool cancel) override;

private:
    PdfApp* m_app;  // borrowed, see the constructor
};

}  // namespace pdf_viewer::app
