/*
 * Performs blocking HTTP transfers through libcurl, masks chosen values in text and screens XML
 * replies before they are parsed. A caller builds a query with appendParameter, passes it to
 * perform as the end of the path, and can give the reply to parseReplyDocument. One easy handle
 * serves all calls on an HttpRequest, so two threads must not use the same object at once. The
 * masking functions need no handle and work on a copy.
 */
#include "app/HttpRequest.h"

#include "core/Log.h"
#include "core/StringUtil.h"
#include "core/XmlUtil.h"

#include <curl/curl.h>
#include <tinyxml.h>

#include <cctype>

namespace {

// Far below the depth at which the XML library's recursive parser (and its
// destructor and printer) would run out of stack.
const int MAX_REPLY_NESTING = 256;

struct ReplySink {
    std::string* reply;
};

// libcurl calls this for each piece of the body and takes a return value below the bytes given as
// a write error. The reply never grows past the limit, so the subtraction cannot wrap: with
// 1048000 bytes stored 576 remain, and a piece of 577 ends the transfer.
size_t writeReply(char* data, size_t size, size_t count, void* user) {
    ReplySink* sink = static_cast<ReplySink*>(user);
    size_t bytes = size * count;
    if (bytes > HttpRequest::MAX_REPLY_BYTES - sink->reply->size())
        return 0;
    sink->reply->append(data, bytes);
    return bytes;
}

// An underscore does not count, which lets "digest" match inside "realm_digest" but not inside
// "mydigest".
bool isNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// The end of the tag that opens at start (one past its '>'), with quoted
// attribute values skipped; npos when the text ends first. selfClosed tells
// whether it ends in "/>".
size_t tagEnd(std::string_view text, size_t start, bool& selfClosed) {
    // The last character outside quotes that is not a space. After an attribute b="x/" it holds
    // the quote, so a slash within a value does not make the tag self-closed.
    char previous = 0;
    for (size_t i = start + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"' || c == '\'') {
            size_t close = text.find(c, i + 1);
            if (close == std::string::npos)
                return std::string::npos;
            i = close;
            previous = c;
        } else if (c == '>') {
            selfClosed = previous == '/';
            return i + 1;
        } else if (!std::isspace(static_cast<unsigned char>(c))) {
            previous = c;
        }
    }
    return std::string::npos;
}

// True when no element of the text lies deeper than the limit. Counts every
// opening tag that is not closed in itself; closing tags are not matched to
// their names, so a malformed text can only count deeper, never shallower.
bool nestingWithin(std::string_view text, int limit) {
    // Two open elements give 2, a self-closed one inside them adds nothing, and a closing tag goes
    // back to 1. With a limit of 256, the 257th open level returns false.
    int depth = 0;
    size_t i = text.find('<');
    while (i != std::string::npos && i + 1 < text.size()) {
        char next = text[i + 1];
        size_t end;
        // Comments and CDATA come before the general '!' case because they may contain angle
        // brackets that are not markup.
        if (text.compare(i, 4, "<!--") == 0) {
            end = text.find("-->", i + 4);
            end = end == std::string::npos ? end : end + 3;
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            end = text.find("]]>", i + 9);
            end = end == std::string::npos ? end : end + 3;
        } else if (next == '/') {
            // A stray closing tag stays at 0; a negative depth would let later nesting pass the
            // limit uncounted.
            if (depth > 0)
                --depth;
            end = text.find('>', i);
            end = end == std::string::npos ? end : end + 1;
        } else if (next == '!' || next == '?') {
            end = text.find('>', i);
            end = end == std::string::npos ? end : end + 1;
        } else {
            bool selfClosed = false;
            end = tagEnd(text, i, selfClosed);
            if (!selfClosed && ++depth > limit)
                return false;
        }
        // Unfinished markup ends the scan with true; judging it is left to the parser.
        if (end == std::string::npos)
            break;
        i = text.find('<', end);
    }
    return true;
}

}  // namespace

HttpRequest::HttpRequest() : mHandle(curl_easy_init()) {
    // Without this, libcurl may use SIGALRM to time out name lookups, which does not suit a
    // process with several threads.
    if (mHandle)
        curl_easy_setopt(mHandle, CURLOPT_NOSIGNAL, 1L);
}

HttpRequest::~HttpRequest() {
    if (mHandle)
        curl_easy_cleanup(mHandle);
}

std::string HttpRequest::escape(const std::string& text) {
    // libcurl takes a length of 0 as a request to measure the text with strlen, so empty text is
    // answered here.
    if (!mHandle || text.empty())
        return std::string();
    char* escaped = curl_easy_escape(mHandle, text.data(), static_cast<int>(text.size()));
    if (!escaped)
        return std::string();
    std::string result = escaped;
    curl_free(escaped);
    return result;
}

// The name is added as it stands and must already suit a URL. The query "?a=1" with name b and
// value "x y" becomes "?a=1&b=x%20y".
void HttpRequest::appendParameter(std::string& query, const std::string& name, const std::string& value) {
    query += query.empty() ? "?" : "&";
    query += name;
    query += '=';
    query += escape(value);
}

bool HttpRequest::perform(const std::string& base, const std::string& path, std::string& reply,
                          const std::string* postBody) {
    reply.clear();
    if (base.empty()) {
        // A service whose address is not configured is not asked at all.
        log("WARNING, no address configured" + (path.empty() ? "" : " for " + path.substr(0, path.find('?'))));
        return false;
    }
    if (!mHandle) {
        log("ERROR, no transfer handle for " + path.substr(0, path.find('?')));
        return false;
    }
    std::string url = base + path;
    // sink and errorBuffer lie on the stack while the handle keeps their addresses, so both must
    // last until curl_easy_perform returns.
    ReplySink sink{&reply};
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(mHandle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(mHandle, CURLOPT_WRITEFUNCTION, writeReply);
    curl_easy_setopt(mHandle, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(mHandle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(mHandle, CURLOPT_TIMEOUT, TIMEOUT_SECONDS);
    if (startsWith(url, "https")) {
        curl_easy_setopt(mHandle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(mHandle, CURLOPT_SSL_VERIFYHOST, 2L);
    }
    if (postBody) {
        curl_easy_setopt(mHandle, CURLOPT_POSTFIELDSIZE, static_cast<long>(postBody->size()));
        curl_easy_setopt(mHandle, CURLOPT_POSTFIELDS, postBody->c_str());
    }
    curl_easy_setopt(mHandle, CURLOPT_ERRORBUFFER, errorBuffer);
    CURLcode result = curl_easy_perform(mHandle);
    // The handle outlives errorBuffer, so the pointer is taken back before the array goes.
    curl_easy_setopt(mHandle, CURLOPT_ERRORBUFFER, nullptr);
    if (result != CURLE_OK) {
        std::string error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(result);
        log("curl perform failed, code " + std::to_string(static_cast<int>(result)) + ", error=" + error);
        // Pieces received before the failure are dropped, so a caller never gets half a reply.
        reply.clear();
        return false;
    }
    return true;
}

std::string maskQueryValues(const std::string& url, const std::vector<std::string>& names) {
    std::string masked = url;
    for (const std::string& name : names) {
        for (char separator : {'?', '&'}) {
            // The separator is part of the key, so masking "id" leaves "&sid=5" alone.
            std::string key = std::string(1, separator) + name + "=";
            size_t at = masked.find(key);
            while (at != std::string::npos) {
                size_t valueStart = at + key.size();
                size_t valueEnd = masked.find('&', valueStart);
                if (valueEnd == std::string::npos)
                    valueEnd = masked.size();
                masked.replace(valueStart, valueEnd - valueStart, "***");
                // Goes on behind the three asterisks; the old valueEnd no longer fits once the
                // length has changed.
                at = masked.find(key, valueStart + 3);
            }
        }
    }
    return masked;
}

std::string maskAttributeValues(const std::string& text, const std::vector<std::string>& names) {
    std::string masked = text;
    for (const std::string& name : names) {
        size_t at = masked.find(name);
        while (at != std::string::npos) {
            size_t next = at + name.size();
            bool startsName = at == 0 || !isNameCharacter(masked[at - 1]);
            size_t i = next;
            while (i < masked.size() && std::isspace(static_cast<unsigned char>(masked[i])))
                ++i;
            if (startsName && i < masked.size() && masked[i] == '=') {
                ++i;
                while (i < masked.size() && std::isspace(static_cast<unsigned char>(masked[i])))
                    ++i;
                if (i < masked.size() && (masked[i] == '"' || masked[i] == '\'')) {
                    size_t close = masked.find(masked[i], i + 1);
                    // A quote that is never closed masks the rest of the text.
                    if (close == std::string::npos)
                        close = masked.size();
                    // With digest="abc" at position 0 the quote is at 7; positions 8 to 10 become
                    // asterisks and the search goes on at 11, the closing quote.
                    masked.replace(i + 1, close - i - 1, "***");
                    next = i + 4;
                } else {
                    // The XML library also takes an unquoted value.
                    size_t close = i;
                    while (close < masked.size() && !std::isspace(static_cast<unsigned char>(masked[close])) &&
                           masked[close] != '>' && masked[close] != '/')
                        ++close;
                    masked.replace(i, close - i, "***");
                    next = i + 3;
                }
            }
            at = masked.find(name, next);
        }
    }
    return masked;
}

bool parseReplyDocument(TiXmlDocument& document, std::string_view text) {
    // Runs before the parser sees the text, so a refused reply leaves the document untouched.
    if (!nestingWithin(text, MAX_REPLY_NESTING)) {
        log("ERROR, reply nested too deeply, ignored");
        return false;
    }
    parseXmlText(document, text);
    return !document.Error();
}
