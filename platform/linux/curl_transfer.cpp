#include "platform/linux/curl_transfer.h"

#include <openssl/ssl.h>
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "platform/linux/curl_errors.h"

namespace quorrin {
namespace {

constexpr long kMaxRedirects = 10;
constexpr std::size_t kMaxHeaderBytes = 256 << 10;

/// Never zero, which libcurl takes for "no limit".
long timeLimitMillis(Duration limit) {
  return std::clamp<std::int64_t>(std::chrono::ceil<std::chrono::milliseconds>(limit).count(), 1, INT_MAX);
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

std::string headerLine(const std::string& name, std::string value) {
  // libcurl would pass a line break through, and the rest of the value would become a header.
  const auto endsTheLine = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
  std::ranges::replace_if(value, endsTheLine, ' ');
  // To libcurl, "Name:" means "leave this header out" and "Name;" means "send it empty".
  return trimmed(value).empty() ? name + ";" : name + ": " + value;
}

CURLcode useRoots(CURL* /*handle*/, void* context, void* roots) {
  const bool isSet = SSL_CTX_set1_verify_cert_store(static_cast<SSL_CTX*>(context), roots) == 1;
  return isSet ? CURLE_OK : CURLE_SSL_CONNECT_ERROR;
}

/// A member that takes what was received, as a callback of libcurl's. No exception gets through.
template <bool (CurlTransfer::*Take)(std::string_view)>
std::size_t receiveWith(char* bytes, std::size_t /*one*/, std::size_t count, void* transfer) noexcept {
  try {
    return (static_cast<CurlTransfer*>(transfer)->*Take)({bytes, count}) ? count : CURL_WRITEFUNC_ERROR;
  } catch (const std::bad_alloc&) {
    return CURL_WRITEFUNC_ERROR;
  }
}

}  // namespace

template <class Value>
void CurlTransfer::set(CURLoption option, Value value) {
  if (curl_easy_setopt(handle_.get(), option, value) != CURLE_OK) isReady_ = false;
}

CurlTransfer::CurlTransfer(HttpRequest request, std::string proxy, CurlEnvironment& environment)
    : request_(std::move(request)), proxy_(std::move(proxy)), environment_(environment) {
  setConnection();
  setRequest();
  setCallbacks();
}

void CurlTransfer::setConnection() {
  set(CURLOPT_PROTOCOLS_STR, "https");
  // With one request at a time on a connection, it is plain which of them may have left.
  set(CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_1});
  set(CURLOPT_NOSIGNAL, 1L);
  // Or a transfer that ends during its name lookup waits for the resolver, and every other with it.
  set(CURLOPT_QUICK_EXIT, 1L);

  set(CURLOPT_TIMEOUT_MS, timeLimitMillis(request_.timeout));
  set(CURLOPT_CONNECTTIMEOUT_MS, timeLimitMillis(request_.connectTimeout.value_or(request_.timeout)));

  // Always named, even as none, so that libcurl does not go by the variables itself.
  set(CURLOPT_PROXY, proxy_.c_str());
  set(CURLOPT_NOPROXY, "");

  // Left to itself, libcurl parses the system's whole bundle of roots for each connection.
  set(CURLOPT_CAINFO, nullptr);
  set(CURLOPT_CAPATH, nullptr);
  set(CURLOPT_SSL_CTX_FUNCTION, useRoots);
  set(CURLOPT_SSL_CTX_DATA, environment_.roots.get());
}

void CurlTransfer::setRequest() {
  set(CURLOPT_URL, request_.url.c_str());
  set(CURLOPT_ACCEPT_ENCODING, "");

  if (request_.method == "POST") {
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
    set(CURLOPT_POSTFIELDS, request_.body.data());
    addHeaderLine("Expect:");
  } else {
    set(CURLOPT_NOBODY, long{request_.method == "HEAD"});
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
  }

  for (const auto& [name, value] : request_.headers) addHeaderLine(headerLine(name, value));
  set(CURLOPT_HTTPHEADER, headerLines_.get());
}

void CurlTransfer::addHeaderLine(const std::string& line) {
  curl_slist* const lines = curl_slist_append(headerLines_.get(), line.c_str());
  if (!lines) isReady_ = false;
  if (!headerLines_) headerLines_.reset(lines);
}

void CurlTransfer::setCallbacks() {
  const curl_opensocket_callback onOpen = [](void* self, curlsocktype, curl_sockaddr* address) {
    return static_cast<CurlTransfer*>(self)->openSocket(*address);
  };
  const curl_closesocket_callback onClose = [](void* sockets, curl_socket_t socket) {
    return static_cast<OpenSockets*>(sockets)->close(socket);
  };
  const curl_prereq_callback beforeSending = [](void* self, char*, char*, int, int localPort) {
    return static_cast<CurlTransfer*>(self)->maySend(localPort) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
  };

  set(CURLOPT_OPENSOCKETFUNCTION, onOpen);
  set(CURLOPT_OPENSOCKETDATA, this);
  set(CURLOPT_CLOSESOCKETFUNCTION, onClose);
  set(CURLOPT_CLOSESOCKETDATA, &environment_.sockets);
  set(CURLOPT_PREREQFUNCTION, beforeSending);
  set(CURLOPT_PREREQDATA, this);
  set(CURLOPT_HEADERFUNCTION, receiveWith<&CurlTransfer::takeHeaderLine>);
  set(CURLOPT_HEADERDATA, this);
  set(CURLOPT_WRITEFUNCTION, receiveWith<&CurlTransfer::takeBody>);
  set(CURLOPT_WRITEDATA, this);
}

/// When a kept connection closes without an answer, libcurl takes another and sends the request again,
/// unasked. This is how the two callbacks on that way know to refuse.
bool CurlTransfer::isAwaitingAnswer() const {
  long redirects = 0;
  curl_easy_getinfo(handle_.get(), CURLINFO_REDIRECT_COUNT, &redirects);
  return sends_ > redirects;
}

curl_socket_t CurlTransfer::openSocket(const curl_sockaddr& address) {
  if (isAwaitingAnswer()) return CURL_SOCKET_BAD;
  openedConnection_ = true;
  return environment_.sockets.open(address);
}

bool CurlTransfer::maySend(int localPort) {
  if (isAwaitingAnswer()) return false;
  // libcurl takes a server's TLS goodbye, still unread on a kept connection, for a sign of life.
  foundConnectionClosed_ = sends_ == 0 && !openedConnection_ && environment_.sockets.hasInput(localPort);
  if (foundConnectionClosed_) return false;
  ++sends_;
  return true;
}

bool CurlTransfer::prepareRestart() {
  if (!std::exchange(foundConnectionClosed_, false)) return false;
  set(CURLOPT_FRESH_CONNECT, 1L);
  return true;
}

bool CurlTransfer::takeHeaderLine(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    response_.headers.clear();  // those of a proxy, a redirect or an interim answer
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    response_.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
  }
  headerBytes_ += line.size();
  return headerBytes_ <= kMaxHeaderBytes;
}

bool CurlTransfer::takeBody(ByteView bytes) {
  if (body_.size() == 0 && isAnnouncedTooLarge()) return false;
  return body_.append(bytes);
}

/// An answer that says beforehand that it is too large is not read at all. Its length is that on the wire,
/// which says nothing about the body once it is decoded.
bool CurlTransfer::isAnnouncedTooLarge() const {
  curl_off_t length = -1;
  curl_easy_getinfo(handle_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  const bool isEncoded = std::ranges::any_of(response_.headers, [](const auto& header) {
    return strcasecmp(header.first.c_str(), "Content-Encoding") == 0;
  });
  return length >= 0 && static_cast<std::uint64_t>(length) > request_.maxAnswerSize && !isEncoded;
}

TransferOutcome CurlTransfer::takeOutcome(CURLcode result) {
  if (result == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
    response_.status = static_cast<int>(status);
    response_.body = body_.take();
    return std::make_shared<HttpResponse>(std::move(response_));
  }

  const auto code = isAwaitingAnswer() ? codeAfterSending(result) : codeBeforeSending(handle_.get(), result);
  return TransferFailure{code, describe(code, result), sends_ > 0};
}

/// libcurl's own words, except where it was stopped by us.
const char* CurlTransfer::describe(TransportError::Code code, CURLcode result) const {
  using Code = TransportError::Code;
  if (code == Code::timedOut) {
    return sends_ == 0 && request_.connectTimeout ? "connect timed out" : "timed out";
  }
  if (code == Code::connectionLost) return "the connection was lost";
  if (code == Code::answerTooLarge) return "the answer is too large";
  return curl_easy_strerror(result);
}

}  // namespace quorrin
