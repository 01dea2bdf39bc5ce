/*
 * Reads one request from a BIO and turns a response into bytes to send back. Reading collects
 * chunks up to the blank line, parses the head, and takes whatever came after it as the start of
 * the body. The buffer does not outlive the call, so a client must wait for its answer before it
 * sends the next request.
 */
#include "testing/service/http_stream.h"

#include <openssl/bio.h>

#include <array>
#include <sstream>

namespace quorrin::standin {
namespace {

constexpr std::string_view kEndOfHead = "\r\n\r\n";

bool readMore(BIO* stream, std::string& buffer) {
  std::array<char, 16384> chunk;
  std::size_t count = 0;
  if (BIO_read_ex(stream, chunk.data(), chunk.size(), &count) != 1) return false;
  buffer.append(chunk.data(), count);
  return true;
}

Request parseHead(const std::string& head) {
  std::istringstream lines(head);
  Request request;
  std::string version, name, value;
  lines >> request.method >> request.path >> version;
  // The value stops at the carriage return; the line feed left over is skipped as white space
  // before the next name. A repeated header keeps its last value.
  while (std::getline(lines >> std::ws, name, ':') && std::getline(lines, value, '\r')) {
    request.headers[name] = value.erase(0, value.find_first_not_of(' '));
  }
  return request;
}

}  // namespace

std::optional<Request> readRequest(BIO* stream) {
  std::string buffer;
  while (buffer.find(kEndOfHead) == std::string::npos) {
    if (!readMore(stream, buffer)) return std::nullopt;
  }
  const auto headSize = buffer.find(kEndOfHead) + kEndOfHead.size();
  auto request = parseHead(buffer.substr(0, headSize));
  request.body = buffer.substr(headSize);

  // Without the header this is 0, and no body is waited for.
  const auto bodySize = std::strtoull(request.header("Content-Length").c_str(), nullptr, 10);
  while (request.body.size() < bodySize) {
    if (!readMore(stream, request.body)) return std::nullopt;
  }
  return request;
}

std::string wireForm(const Request& request, Response response) {
  // A length that the response already carries is kept.
  response.headers.emplace("Content-Length", std::to_string(response.body.size()));
  auto bytes =
      "HTTP/1.1 " + std::to_string(response.status) + (response.status == 200 ? " OK\r\n" : " Status\r\n");
  for (const auto& [name, value] : response.headers)
    bytes.append(name).append(": ").append(value).append("\r\n");
  bytes += "\r\n";
  // HEAD still announces the length of the body it leaves out.
  if (request.method != "HEAD") bytes += response.body;
  return bytes;
}

bool send(BIO* stream, std::string_view bytes) {
  for (std::size_t count = 0; !bytes.empty(); bytes.remove_prefix(count)) {
    if (BIO_write_ex(stream, bytes.data(), bytes.size(), &count) != 1) return false;
  }
  return true;
}

}  // namespace quorrin::standin
