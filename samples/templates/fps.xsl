<?xml version="1.0" encoding="iso-8859-1"?>
<!-- The items of fps.xml: functional profiles with their member network variables and
     configuration properties. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:template match="items[fpt]">
    <xsl:for-each select="fpt">
      <div class="profile" id="{@id}">
        <h2><xsl:value-of select="@id"/><xsl:call-template name="obsolete"/>
          <span class="key"> key <xsl:value-of select="@key"/>, index <xsl:value-of select="@idx"/></span></h2>
        <xsl:call-template name="labels"/>
        <xsl:call-template name="hint"><xsl:with-param name="id" select="@id"/></xsl:call-template>
        <xsl:if test="inheriting/ref"><div>Inherits <xsl:apply-templates select="inheriting/ref"/></div></xsl:if>
        <xsl:if test="principal"><div>Principal member: <xsl:value-of select="principal"/></div></xsl:if>
        <xsl:if test="f-nvs">
          <h3>Member network variables</h3>
          <table class="items">
            <tr><th>Member</th><th>Number</th><th>Type</th><th>Direction</th><th>Service</th><th>Description</th></tr>
            <xsl:for-each select="f-nvs/f-nv">
              <tr id="{../../@id}::{@id}">
                <td class="item-name"><xsl:value-of select="@id"/><xsl:if test="mandatory = 'yes'"> (mandatory)</xsl:if></td>
                <td><xsl:value-of select="member"/></td>
                <td><xsl:apply-templates select="ref"/></td>
                <td><xsl:value-of select="dir"/></td>
                <td><xsl:value-of select="service"/></td>
                <td><xsl:call-template name="labels"/><xsl:call-template name="hint"><xsl:with-param name="id" select="concat(../../@id, '::', @id)"/></xsl:call-template></td>
              </tr>
            </xsl:for-each>
          </table>
        </xsl:if>
        <xsl:if test="f-cps">
          <h3>Member configuration properties</h3>
          <table class="items">
            <tr><th>Member</th><th>Number</th><th>Type</th><th>Applies to</th><th>Restrictions</th><th>Array</th><th>Description</th></tr>
            <xsl:for-each select="f-cps/f-cp">
              <tr id="{../../@id}::{@id}">
                <td class="item-name"><xsl:value-of select="@id"/><xsl:if test="mandatory = 'yes'"> (mandatory)</xsl:if></td>
                <td><xsl:value-of select="member"/></td>
                <td><xsl:apply-templates select="ref"/></td>
                <td><xsl:value-of select="applies"/></td>
                <td><xsl:value-of select="restrictions"/></td>
                <td><xsl:value-of select="array"/></td>
                <td><xsl:call-template name="labels"/><xsl:call-template name="hint"><xsl:with-param name="id" select="concat(../../@id, '::', @id)"/></xsl:call-template></td>
              </tr>
            </xsl:for-each>
          </table>
        </xsl:if>
        <xsl:apply-templates select="refs"/>
      </div>
    </xsl:for-each>
  </xsl:template>
</xsl:stylesheet>
