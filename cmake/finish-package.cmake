# Run by cpack on the packages it has made. cpack gives a Debian package's
# members (debian-binary, control and data) the modes that the packager's
# umask gave the files it wrote; packed again by ar in its deterministic
# mode, each is 0644, owned by root and dated 0, whatever the umask.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    set(dir ${CPACK_TOPLEVEL_DIRECTORY}/deb-members)
    file(REMOVE_RECURSE ${dir})
    file(MAKE_DIRECTORY ${dir})
    execute_process(COMMAND ar t ${package} OUTPUT_VARIABLE members
      COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "\n$" "" members "${members}")
    string(REPLACE "\n" ";" members "${members}")
    execute_process(COMMAND ar x ${package} WORKING_DIRECTORY ${dir}
      COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${package})
    execute_process(COMMAND ar rcD ${package} ${members}
      WORKING_DIRECTORY ${dir} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE ${dir})
  endif()
endforeach()
