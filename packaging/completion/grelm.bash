# bash completion for grelm: commands, each command's options, drive letters and files.
_grelm() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local commands="info check pack unpack mkiso install uninstall need drives insert eject attach
    detach cdroms toc mirror rip registry help"
  if [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands --help --version" -- "$cur")
    return
  fi
  local command=${COMP_WORDS[1]}
  local options=""
  case $command in
    check | unpack) options="--password" ;;
    pack) options="--title --maker --password --compress --type --threads --checksums" ;;
    mirror) options="--title --maker --password --compress --threads --checksums" ;;
    mkiso) options="--title --maker --password --compress --volume --threads --checksums --keep-links --unix-modes --unique-joliet" ;;
    insert) options="--password --open --once" ;;
    rip) options="--tracks --bitrate --mode --version --playlist --threads --tags --name --format --secure" ;;
    help)
      mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
      return
      ;;
    registry)
      mapfile -t COMPREPLY < <(compgen -W "check reset" -- "$cur")
      return
      ;;
  esac
  case ${COMP_WORDS[COMP_CWORD - 1]} in
    --type)
      mapfile -t COMPREPLY < <(compgen -W "data video" -- "$cur")
      return
      ;;
    --mode)
      mapfile -t COMPREPLY < <(compgen -W "stereo joint ms mono" -- "$cur")
      return
      ;;
    --version)
      mapfile -t COMPREPLY < <(compgen -W "1 2" -- "$cur")
      return
      ;;
    --title | --maker | --volume | --tracks | --bitrate | --threads | --name) return ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options --help" -- "$cur")
    return
  fi
  case $command in
    insert | eject | toc | mirror | rip | attach | detach)
      # The first operand is a drive letter.
      local operands=0 i
      for ((i = 2; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -* ]] || operands=$((operands + 1))
      done
      if [ "$operands" -eq 0 ]; then
        # Images go into virtual drives only; the other commands take any drive.
        local class='.'
        case $command in insert | eject) class='^virtual$' ;; esac
        mapfile -t COMPREPLY < <(compgen -W "$(grelm drives 2> /dev/null |
          awk -v class="$class" 'NR > 1 && $2 ~ class { sub(":", "", $1); print $1 }')" -- "$cur")
        return
      fi
      ;;
  esac
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -o filenames -F _grelm grelm
