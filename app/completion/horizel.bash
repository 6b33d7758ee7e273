# bash completion for horizel: subcommands, each one's options, the render passes, and file
# names of the kinds each option takes. Installed as
# share/bash-completion/completions/horizel; it needs nothing but bash itself.

_horizel_files() {
  # Folders, and files whose names end in one of the extensions given ("" for any file).
  local cur=$1 ext
  shift
  compopt -o filenames 2>/dev/null
  COMPREPLY=()
  local IFS=$'\n'
  COMPREPLY+=($(compgen -d -- "$cur"))
  for ext in "$@"; do
    if [ -z "$ext" ]; then
      COMPREPLY+=($(compgen -f -- "$cur"))
    else
      COMPREPLY+=($(compgen -f -X "!*.$ext" -- "$cur"))
    fi
  done
}

_horizel() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=""
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      render | merge | info | panel | preview) command=${COMP_WORDS[i]}; break ;;
    esac
  done
  COMPREPLY=()
  if [ -z "$command" ]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "--help -h --version" -- "$cur"))
    else
      COMPREPLY=($(compgen -W "render merge info panel preview" -- "$cur"))
    fi
    return 0
  fi

  local options
  case $command in
    render)
      options="--output -o --width --height --samples --threads --time --frames --tile
        --pixel-bounds --skip-existing --module --save-scene --alpha --passes --check --quiet -q
        --stats --help -h" ;;
    merge) options="--output -o --quiet -q --help -h" ;;
    info) options="--module --help -h" ;;
    panel) options="--module --help -h" ;;
    preview) options="--port --threads --save --module --help -h" ;;
  esac

  # The value of the option before the cursor.
  case $prev in
    -o | --output)
      _horizel_files "$cur" png exr pfm
      return 0 ;;
    --save-scene | --save)
      _horizel_files "$cur" json
      return 0 ;;
    --module)
      _horizel_files "$cur" p
      return 0 ;;
    --passes)
      # A list separated by commas: the names not given yet, after those that are.
      local given="" name names=()
      [[ $cur == *,* ]] && given=${cur%,*},
      for name in depth normal position albedo shadow reflection coverage catcher; do
        [[ ,$given == *,$name,* ]] || names+=("$given$name")
      done
      COMPREPLY=($(compgen -W "${names[*]}" -- "$cur"))
      compopt -o nospace 2>/dev/null
      return 0 ;;
    --width | --height | --samples | --threads | --time | --frames | --tile | --pixel-bounds | --port)
      return 0 ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return 0
  fi
  case $command in
    render | panel | preview) _horizel_files "$cur" json ;;
    merge) _horizel_files "$cur" exr ;;
  esac
  return 0
}

complete -F _horizel horizel
