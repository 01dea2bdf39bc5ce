#include <optional>
#include <utility>

#include "sdk/client/client.h"
#include "sdk/client/offline_path.h"
#include "sdk/client/provider_race.h"
#include "sdk/dialog/web_view_prewarm.h"
#include "sdk/public/configuration.h"
#include "sdk/public/offline_policy.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

/// Failures of the dialog that say the service may be unreachable.
constexpr WordSet kOutageCodes{"webview_error", "webview_load_error", "offline_requested"};

/// Nothing for a theme that follows the presenter or the system.
std::optional<std::string> explicitTheme(const QuorrinConfig& config) {
  std::string theme = lowercased(trimWhitespace(config.theme));
  if (theme == "light" || theme == "dark") return theme;
  return std::nullopt;
}

std::string resolvedTheme(const QuorrinConfig& config, Ui& ui, const QuorrinPresenter& presenter) {
  if (auto theme = explicitTheme(config)) return std::move(*theme);
  return ui.prefersDark(presenter.window()) ? "dark" : "light";
}

template <class T>
std::optional<T> firstOf(const std::optional<T>& preferred, const std::optional<T>& fallback) {
  return preferred ? preferred : fallback;
}

/// The page's first challenge, sent along with the ticket.
struct InlineInit {
  std::optional<std::string> text;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
};

/// An answer that names a size of its own means another challenge than the ticket's.
InlineInit takeInlineInit(const Interaction& interaction) {
  if (interaction.width) return {};
  return {interaction.ticket.initInline, interaction.ticket.initInlineWidth,
          interaction.ticket.initInlineHeight};
}

bool isGone(const QuorrinPresenter& presenter) {
  return presenter.window() && !presenter.window()->isAlive();
}

}  // namespace

/// Stands between the dialog and the delegate that the app had when the dialog opened.
class Client::DelegateWrapper final : public QuorrinDelegate {
 public:
  DelegateWrapper(Client& client, const QuorrinConfig& config)
      : client_(client), userDelegate_(client.delegate_), enableOfflineMode_(config.enableOfflineMode) {}

  void captchaDidReady() override { notify(userDelegate_, &QuorrinDelegate::captchaDidReady); }
  void captchaDidClose() override { notify(userDelegate_, &QuorrinDelegate::captchaDidClose); }

  void captchaWithDidSucceedWith(const QuorrinResult& result) override {
    client_.deliverSuccess(userDelegate_, result);
  }

  void captchaWithDidFailWith(const QuorrinError& error) override {
    const QuorrinError recorded = client_.state_.recordError(error, /*willRetry=*/true);
    notify(userDelegate_, [&](QuorrinDelegate& app) { app.captchaWithDidFailWith(recorded); });
  }

  /// Both remedies start in a later turn, when the dialog is gone, but can be cancelled from now on. One that
  /// cannot start, for want of memory, ends the app: its verification would never be answered.
  void captchaWithDidFailWithError(const QuorrinError& error) override {
    if (QuorrinOfflinePolicy::refreshableTokenCodes.contains(error.code())) {
      [&]() noexcept {
        client_.startVerifyTask(client_.handleServerTokenErrorFromPage(error, userDelegate_));
      }();
    } else if (enableOfflineMode_ && kOutageCodes.contains(error.code())) {
      client_.state_.log("Dialog error, trying offline mode: {} - {}", error.code(), error.message());
      [&]() noexcept {
        client_.startFlow(enterOfflineMode(client_.state_, {error.code(), error.message()}));
      }();
    } else {
      client_.deliverFailure(userDelegate_, error);
    }
  }

 private:
  Client& client_;
  const std::weak_ptr<QuorrinDelegate> userDelegate_;
  const bool enableOfflineMode_;
};

/// A dialog without a presenter then finds the system's appearance known already.
void Client::prepareTheme(const QuorrinConfig& config) {
  if (!explicitTheme(config)) state_.services.dialog.ui.watchSystemAppearance();
}

void Client::presentCaptcha(const Interaction& interaction) {
  const TicketResponse& ticket = interaction.ticket;
  const auto wrapper = std::make_shared<DelegateWrapper>(*this, interaction.config);
  DialogSetup setup{
      .config = interaction.config,
      .deviceId = interaction.deviceId,
      .fingerprint = state_.fingerprint,
      .ticketId = ticket.ticketId,
      .signedBundle = ticket.bundle,
      .verificationType = firstOf(interaction.verificationType, ticket.verificationType),
      .delegate = wrapper,
      .onDismiss = [this] { dialogDidEnd(); },
  };
  setup.config.theme = resolvedTheme(setup.config, state_.services.dialog.ui, lastPresenter_);

  const InlineInit inlineInit = takeInlineInit(interaction);
  setup.initInline = inlineInit.text;
  const auto width = firstOf(interaction.width, firstOf(inlineInit.width, ticket.webviewWidth));
  const auto height = firstOf(interaction.height, firstOf(inlineInit.height, ticket.webviewHeight));
  if (width && height) {
    setup.initialSize = {static_cast<double>(*width), static_cast<double>(*height)};
    setup.sizeFromInlineInit = inlineInit.width && height == inlineInit.height;
    state_.log("Initial WebView size: {}x{}", *width, *height);
  }

  auto dialog = std::make_shared<QuorrinViewController>(state_.services.dialog, std::move(setup));
  dialog->present(lastPresenter_);
  viewController_ = std::move(dialog);
  internalDelegateWrapper_ = wrapper;
}

void Client::dialogDidEnd() {
  viewController_.reset();
  internalDelegateWrapper_.reset();

  QuorrinWebViewPrewarm& prewarm = state_.services.dialog.prewarm;
  if (const auto host = prewarm.lastHost()) prewarm.warm(host);
}

Task<> Client::handleServerTokenErrorFromPage(QuorrinError error, std::weak_ptr<QuorrinDelegate> openedFor) {
  co_await checkCancellation();
  ServerTokens& tokens = state_.tokens;
  if (!policyAllowsRefresh(*state_.config, error.code()) || !tokens.mayAskProvider()) {
    co_return deliverFailure(openedFor, error);
  }

  const int call = ++tokens.refreshCount;
  state_.log("server_token error '{}' from the page → onServerTokenExpired (attempt {})", error.code(), call);
  const auto token = co_await callProvider(state_.runtime(), tokenProvider(*state_.config));
  co_await checkCancellation();

  if (token) tokens.adopt(*token, call);
  if (!token || isGone(lastPresenter_)) co_return deliverFailure(delegate_, error);
  startVerification(lastPresenter_, Round::afterTokenRefresh);
}

}  // namespace quorrin
