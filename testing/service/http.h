/*
 * Holds requests and responses as plain values whose header names compare without regard to case,
 * so "content-length" finds "Content-Length".
 */
#pragma once

#include <strings.h>

#include <map>
#include <string>

namespace quorrin::standin {

struct IgnoringCase {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

using Headers = std::map<std::string, std::string, IgnoringCase>;

struct Request {
  std::string host;
  std::string method;
  std::string path;  ///< With the query, if there is one.
  Headers headers;
  std::string body;

  /// Empty when there is none.
  std::string header(const std::string& name) const { return headers.contains(name) ? headers.at(name) : ""; }
  // Without a "?", find gives npos and the whole path is kept.
  std::string pathWithoutQuery() const { return path.substr(0, path.find('?')); }
};

struct Response {
  int status = 200;
  Headers headers;
  std::string body;
};

}  // namespace quorrin::standin
