# The version the programs, their manual pages and the package give themselves.
#
# project() in CMakeLists.txt holds the version of the latest release, and only the release's own
# commit is that version. Every other commit is a snapshot after it, named by the commit's date
# (UTC) and abbreviated hash: 1.0.0+git20261216.e11a732, which sorts after 1.0.0 and before the
# next release wherever versions are compared (dpkg, AppStream, semantic versions).
#
# Whether this is the release's commit is read from the source, so that a clone and an archive of
# one commit agree: CHANGELOG.md's newest heading is the release, "## 1.0.0 (2026-12-15)", only in
# the commit that scripts/release.sh makes; its next commit opens "## Unreleased" above it.
#
# A snapshot's commit comes from git where the source folder is a git work tree of its own, and
# from .git-archival.txt otherwise, which `git archive` fills in (export-subst in .gitattributes).
# A copy that has neither is "VERSION+unknown".
#
# Included after project(): sets KZM_VERSION, KZM_VERSION_DATE (YYYY-MM-DD: the release's date, or
# the snapshot's commit date) and KZM_VERSION_MONTH ("December 2026", for the manual pages), and
# has CMake configure again when a commit or the change log changes them. As a script it prints what the source folder SOURCE_DIR is, for the release
# scripts:  cmake -D SOURCE_DIR=DIR -P cmake/ProjectVersion.cmake  ->  "VERSION DATE COMMIT"
# (COMMIT: the full hash, or "-" when unknown).

# The date of a moment in seconds since 1970, in UTC, in the given format.
function(kzm_utc_date seconds format out)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${seconds}")
  string(TIMESTAMP date "${format}" UTC)
  if(DEFINED saved)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  else()
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  set(${out} "${date}" PARENT_SCOPE)
endfunction()

# source_dir's version, given the version project() names; out_commit is the commit's full hash
# or "-", out_files the files whose change can change the answer.
function(kzm_source_version source_dir release_version out_version out_date out_commit out_files)
  set(changelog "${source_dir}/CHANGELOG.md")
  set(files "${changelog}")
  file(STRINGS "${changelog}" headings REGEX "^## ")
  if(NOT headings)
    message(FATAL_ERROR "CHANGELOG.md has no \"## \" headings")
  endif()
  list(GET headings 0 newest)
  set(release_date "")
  foreach(heading IN LISTS headings)
    if(heading MATCHES "^## ([^ ]+) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
      if(NOT CMAKE_MATCH_1 STREQUAL release_version)
        message(FATAL_ERROR "CHANGELOG.md's newest release is ${CMAKE_MATCH_1}, project() says ${release_version}")
      endif()
      set(release_date "${CMAKE_MATCH_2}")
      break()
    endif()
  endforeach()
  if(release_date STREQUAL "")
    message(FATAL_ERROR "CHANGELOG.md names no release \"## ${release_version} (YYYY-MM-DD)\"")
  endif()
  if(newest MATCHES "^## [^ ]+ \\(")
    set(${out_version} "${release_version}" PARENT_SCOPE)
    set(${out_date} "${release_date}" PARENT_SCOPE)
    set(${out_commit} "-" PARENT_SCOPE)
    set(${out_files} "${files}" PARENT_SCOPE)
    return()
  elseif(NOT newest STREQUAL "## Unreleased")
    message(FATAL_ERROR "CHANGELOG.md's newest heading \"${newest}\" is neither \"## Unreleased\" nor a release")
  endif()

  set(commit "")
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS "${source_dir}/.git")
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${source_dir}" log -1 --format=%H%n%ct
                    OUTPUT_VARIABLE answer RESULT_VARIABLE status ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(status EQUAL 0 AND answer MATCHES "^([0-9a-f]+)\n([0-9]+)$")
      set(commit "${CMAKE_MATCH_1}")
      set(seconds "${CMAKE_MATCH_2}")
      # The files git changes with every commit and checkout: HEAD, the branch it names, the
      # packed references.
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${source_dir}" symbolic-ref -q HEAD
                      OUTPUT_VARIABLE branch ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      foreach(reference HEAD ${branch} packed-refs)
        execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${source_dir}" rev-parse --path-format=absolute --git-path "${reference}"
                        OUTPUT_VARIABLE path ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(EXISTS "${path}")
          list(APPEND files "${path}")
        endif()
      endforeach()
    endif()
  endif()
  if(commit STREQUAL "" AND EXISTS "${source_dir}/.git-archival.txt")
    list(APPEND files "${source_dir}/.git-archival.txt")
    file(STRINGS "${source_dir}/.git-archival.txt" lines)
    foreach(line IN LISTS lines)
      if(line MATCHES "^commit ([0-9a-f]+)$")
        set(commit "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^time ([0-9]+)$")
        set(seconds "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    if(NOT DEFINED seconds)
      set(commit "")
    endif()
  endif()
  if(commit STREQUAL "")
    set(${out_version} "${release_version}+unknown" PARENT_SCOPE)
    set(${out_date} "${release_date}" PARENT_SCOPE)
    set(${out_commit} "-" PARENT_SCOPE)
    set(${out_files} "${files}" PARENT_SCOPE)
    return()
  endif()
  kzm_utc_date("${seconds}" "%Y%m%d" day)
  kzm_utc_date("${seconds}" "%Y-%m-%d" date)
  string(SUBSTRING "${commit}" 0 7 short)
  set(${out_version} "${release_version}+git${day}.${short}" PARENT_SCOPE)
  set(${out_date} "${date}" PARENT_SCOPE)
  set(${out_commit} "${commit}" PARENT_SCOPE)
  set(${out_files} "${files}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  file(STRINGS "${SOURCE_DIR}/CMakeLists.txt" project_line REGEX "^project\\(KZMResize VERSION ")
  if(NOT project_line MATCHES "VERSION ([0-9]+\\.[0-9]+\\.[0-9]+) ")
    message(FATAL_ERROR "no project(KZMResize VERSION X.Y.Z ...) in ${SOURCE_DIR}/CMakeLists.txt")
  endif()
  kzm_source_version("${SOURCE_DIR}" "${CMAKE_MATCH_1}" version date commit files)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${version} ${date} ${commit}")
  return()
endif()

kzm_source_version("${PROJECT_SOURCE_DIR}" "${PROJECT_VERSION}" KZM_VERSION KZM_VERSION_DATE kzm_version_commit
                   kzm_version_files)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kzm_version_files})
string(SUBSTRING "${KZM_VERSION_DATE}" 5 2 kzm_month)
math(EXPR kzm_month "${kzm_month} - 1")  # "08" counts as 8, not as octal
set(kzm_months January February March April May June July August September October November December)
list(GET kzm_months ${kzm_month} kzm_month)
string(SUBSTRING "${KZM_VERSION_DATE}" 0 4 kzm_year)
set(KZM_VERSION_MONTH "${kzm_month} ${kzm_year}")
message(STATUS "KZMResize version ${KZM_VERSION} (${KZM_VERSION_DATE})")
# For the package build, which checks that the package's version is the programs' own.
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/version.txt" CONTENT "${KZM_VERSION}\n")
