# Runs inside cpack after the packages are made. CPack's debug-symbol package lists its
# files in md5sums by the staging tree's absolute path (dpkg --verify and lintian find
# none of them) and has no documentation directory. It is unpacked, its md5sums made
# again from the paths inside the package, its documentation pointed at the main
# package's (as debhelper's dbgsym packages do) and packed again.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.ddeb$")
    continue()
  endif()
  set(root "${package}.tree")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${root}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb --raw-extract ${package}")
  endif()
  file(GLOB_RECURSE files RELATIVE "${root}" "${root}/usr/*")
  list(SORT files)
  set(sums "")
  foreach(f IN LISTS files)
    if(IS_SYMLINK "${root}/${f}" OR IS_DIRECTORY "${root}/${f}")
      continue()
    endif()
    file(MD5 "${root}/${f}" sum)
    string(APPEND sums "${sum}  ${f}\n")
    # Debug files are data, read by the debugger, not run.
    file(CHMOD "${root}/${f}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
  file(WRITE "${root}/DEBIAN/md5sums" "${sums}")
  file(CHMOD "${root}/DEBIAN/md5sums" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(MAKE_DIRECTORY "${root}/usr/share/doc")
  file(CREATE_LINK "${CPACK_PACKAGE_NAME}" "${root}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym"
    SYMBOLIC)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${root}" "${package}"
    OUTPUT_QUIET RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb --build ${package}")
  endif()
  file(REMOVE_RECURSE "${root}")
endforeach()
