// The script of every gallery Quorvandale writes: the slide show of the
// picture pages. A page starts it with the gallery's delay in milliseconds;
// when the delay has passed it follows the page's link of id "QuorvandaleNext".
// The link of id "QuorvandalePlay" pauses and resumes it.

var QuorvandaleSlideShowTimer = null;
var QuorvandaleSlideShowDelay = 0;

function QuorvandaleNextPicture()
{
    var next = document.getElementById("QuorvandaleNext");
    if (next && next.href)
        window.location.href = next.href;
}

function QuorvandaleStartSlideShow(delay)
{
    QuorvandaleSlideShowDelay = delay;
    QuorvandaleSlideShowTimer = window.setTimeout(QuorvandaleNextPicture, delay);
}

function QuorvandaleToggleSlideShow()
{
    var play = document.getElementById("QuorvandalePlay");
    if (QuorvandaleSlideShowTimer !== null) {
        window.clearTimeout(QuorvandaleSlideShowTimer);
        QuorvandaleSlideShowTimer = null;
        if (play)
            play.innerHTML = "Play";
    } else {
        QuorvandaleStartSlideShow(QuorvandaleSlideShowDelay);
        if (play)
            play.innerHTML = "Pause";
    }
    return false;
}
