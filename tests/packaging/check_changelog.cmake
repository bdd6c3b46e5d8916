# The first release heading of CHANGELOG.md names the version in project().
file(STRINGS "${CHANGELOG}" headings REGEX "^## ")
list(GET headings 0 first)
if(NOT first MATCHES "^## ${VERSION} - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  message(FATAL_ERROR "CHANGELOG.md begins with \"${first}\", not \"## ${VERSION} - YYYY-MM-DD\"")
endif()
