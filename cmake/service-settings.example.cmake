# Points a build at your service. Copy this file, replace every value and configure a build folder of its own:
#
#   cmake --preset release -B build/service -DQUORRIN_SERVICE_SETTINGS=/path/to/service-settings.cmake
#
# Nothing here is secret: the keys are public halves. A malformed value stops the configure step. Such a
# build has no tests, benchmarks or demo, since they need the private halves. A folder keeps the setting
# until it is configured again with an empty one, which makes it a development build once more:
#
#   cmake --preset release -B build/service -DQUORRIN_SERVICE_SETTINGS=

# Six API hosts, in the order in which they are tried: three global entry hosts, then three regional ones.
set(QUORRIN_API_HOSTS
    gateway-1.example.com
    gateway-2.example.com
    gateway-3.example.com
    eu.example.net
    us.example.net
    ap.example.net)

# The 8 characters that the global hosts, and only they, begin with. Once one of them times out, a request skips the others.
set(QUORRIN_GLOBAL_HOST_PREFIX gateway-)

# Two hosts that serve the files of the signed page bundle. The first is also the local page's origin, so
# the API hosts must allow it in their CORS answers.
set(QUORRIN_STATIC_HOSTS static-1.example.org static-2.example.org)

# Two servers that hand out pass tokens while the service is down, for apps that turn offline mode on.
set(QUORRIN_BYPASS_SERVERS https://bypass-1.example.net https://bypass-2.example.net)

# Your two main domains, the content-delivery domain and the package domain. Host names under them are
# removed from every message that an app or a user gets to see.
set(QUORRIN_SERVICE_DOMAINS example.com example.net example.org packages.example)

# The X25519 key, id 1, that ticket requests are sealed to, in unpadded URL-safe base64:
#
#   openssl pkey -in bootstrap.pem -pubout -outform DER | tail -c 32 | basenc --base64url | tr -d =
set(QUORRIN_BOOTSTRAP_KEY WPhGZ41XZLKPrWU9-JPEw2YrJf6ivhZCMgkMM2LhIEM)

# Two Ed25519 keys that may sign collect manifests, as <key id>:<key>. An id is "cm-" and 8 lower-case hex
# digits, and a key is in padded base64:
#
#   openssl pkey -in manifest.pem -pubout -outform DER | tail -c 32 | base64
set(QUORRIN_MANIFEST_KEYS
    cm-0000000a:0Vqm4LKlCPgsj838s7U7+roiB/TI/GAahlloAihbeAk=
    cm-0000000b:NC+EEPct0E/L2uLHmY8O6b3jrLjekhRnml3u/14l4Vg=)

# Two Ed25519 keys that may sign page bundles, in the same form. An id is 8 lower-case hex digits.
set(QUORRIN_BUNDLE_KEYS
    0000000c:9xbH7OuDefyRNxG80Z1Vhyoh+A+d63YlMCRLYiSKJ18=
    0000000d:I3gyMT8qRxQufr06SvI/7E0zIYEql1Z1EEEKWNksveE=)

# The 64 lower-case hex digits by which the service knows the SDK's built-in collect plan.
set(QUORRIN_DEFAULT_COLLECT_HASH 13550350a8681c84c861aac2e5b440161c2b33a3e4f302ac680ca5b686de48de)
