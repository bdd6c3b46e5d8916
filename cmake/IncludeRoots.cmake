# Each folder of the source tree is reachable only through an include root of its own: a
# directory in the build tree that holds one link, named by the folder's path, to the folder.
# A target that does not link a layer has no root through which to include its headers, so
# an include that points up the layers fails to compile.
function(tav_include_root target scope folder)
  string(REPLACE "/" "-" root_name "${folder}")
  set(root "${PROJECT_BINARY_DIR}/include-roots/${root_name}")
  get_filename_component(link_parent "${root}/${folder}" DIRECTORY)
  file(MAKE_DIRECTORY "${link_parent}")
  if(IS_SYMLINK "${root}/${folder}")
    file(REMOVE "${root}/${folder}")
  endif()
  file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
  target_include_directories(${target} ${scope} "${root}")
endfunction()
