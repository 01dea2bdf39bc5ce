#include "platform/linux/ui/presenter.h"

#include <quorrin/linux.h>

#include <new>

#include "platform/linux/glib_owned.h"

namespace quorrin {
namespace {

class WindowPresenter final : public Presenter {
 public:
  explicit WindowPresenter(GtkWindow* window) { g_weak_ref_init(&window_, window); }
  ~WindowPresenter() override { g_weak_ref_clear(&window_); }

  bool isAlive() const override { return window() != nullptr; }

  GtkWindow* window() const {
    const OwnedObject<GtkWindow> window(static_cast<GtkWindow*>(g_weak_ref_get(&window_)));
    // A destroyed window lingers while anyone holds it, but GTK no longer lists it.
    const Owned<GList, g_list_free> windows(gtk_window_list_toplevels());
    const GList* const listed = g_list_find(windows.get(), window.get());
    return listed ? static_cast<GtkWindow*>(listed->data) : nullptr;
  }

 private:
  mutable GWeakRef window_{};
};

}  // namespace

GtkWindow* windowOf(const Presenter* presenter) {
  const auto* const ours = dynamic_cast<const WindowPresenter*>(presenter);
  return ours ? ours->window() : nullptr;
}

QuorrinPresenter presenterFor(GtkWindow* window) noexcept {
  try {
    return window ? QuorrinPresenter(std::make_shared<WindowPresenter>(window)) : QuorrinPresenter();
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace quorrin
