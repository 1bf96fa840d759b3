#!/usr/bin/env bash
# The extension's parts lean one way (docs/architecture.md, "The shell
# extension's layers"): a source file of src/ includes only files of its own
# layer or of a layer below it. Prints every include that goes up and fails
# when there is one.
#   layers.sh SRC_DIR        e.g. layers.sh shellext/src
set -euo pipefail
src=${1:?usage: layers.sh SRC_DIR}
cd "$src"

# The layer of a file of src/, top (3) to bottom (0), in REPLY.
layer() {
  case $1 in
    module/shell_ext_app.*) REPLY=3 ;;  # the module object
    module/*) REPLY=0 ;;                # the module's services
    namespace/item_id_list.* | tray/shortcut_link.*) REPLY=0 ;;  # codecs of lists and shortcut files
    items/* | namespace/item_pages.* | namespace/prop_sheet.*) REPLY=1 ;;  # the items and their pages
    cache/*) REPLY=2 ;;
    namespace/* | view/* | list/* | tray/*) REPLY=3 ;;  # the shell's objects
    *) echo "layers.sh: no layer for $1" >&2; exit 2 ;;
  esac
}

status=0
count=0
while IFS= read -r file; do
  layer "$file"
  own=$REPLY
  while IFS= read -r included; do
    [[ -f $included ]] || continue  # a header of the platform or of the system
    count=$((count + 1))
    layer "$included"
    theirs=$REPLY
    if (( theirs > own )); then
      echo "$file (layer $own) includes $included (layer $theirs)"
      status=1
    fi
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)
(( status == 0 )) && echo "every one of $count includes between the parts goes down or stays in its layer"
exit $status
